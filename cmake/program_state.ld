/* The host build's program state: the data and zeroed data of every unit of
   the program logic library (liba20programs.a, and the rig side's copy
   liba20programs_rig.a) gathered into one region,
   so that a run can start from the image as loaded, as a program does on
   DOS, whatever an earlier run in the same process left there. Placed
   before .data, so that these input sections are taken here and not by the
   default .data and .bss rules that follow. */
SECTIONS
{
  .a20_program_state : ALIGN(64)
  {
    a20_program_state_begin = .;
    *liba20programs*.a:*(.data .data.* .bss .bss.* COMMON)
    . = ALIGN(64);
    a20_program_state_end = .;
  }
}
INSERT BEFORE .data;
