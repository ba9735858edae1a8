/* The host build's program state: the data and zeroed data of every unit of
   the program logic (liba20logic.a, and the rig side's copy
   liba20logic_rig.a) gathered into one region, so that a run can start
   from the image as loaded, as a program does on DOS, whatever an earlier
   run in the same process left there (sim/host_run.cpp copies the region
   back before each run). The host glue (the program table, the host
   machine services) is in other archives and keeps its data.

   Placed before .data, so that these input sections are taken here and not
   by the default .data and .bss rules that follow. */
SECTIONS
{
  .a20_program_state : ALIGN(64)
  {
    a20_program_state_begin = .;
    *liba20logic*.a:*(.data .data.* .bss .bss.* COMMON)
    . = ALIGN(64);
    a20_program_state_end = .;
  }
}
INSERT BEFORE .data;

/* The program logic has no constructors: the DOS programs' start-up runs
   none (so this guard holds for them too, the logic being the same
   source), and what a constructor built would be wiped by the copy before
   every run. Its constructors (a global with a dynamic initialiser or
   a destructor, __attribute__((constructor)), priorities 100 and up) are
   taken here, before the default .init_array rule, and must be none. The
   sanitizers' own, at the priorities below 100 reserved to the toolchain,
   register the globals and stay in .init_array. */
SECTIONS
{
  .a20_program_logic_constructors :
  {
    a20_program_logic_constructors_begin = .;
    *liba20logic*.a:*(.init_array .ctors .ctors.* .init_array.001* .init_array.00[2-9]*
                      .init_array.0[1-9]* .init_array.[1-9]*)
    a20_program_logic_constructors_end = .;
  }
}
INSERT BEFORE .init_array;
ASSERT(a20_program_logic_constructors_end == a20_program_logic_constructors_begin,
       "the program logic (liba20logic) has a constructor: its globals must be plain data")
