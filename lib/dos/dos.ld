/*
 * Linker script of the DOS programs: a tiny-model MZ executable.
 *
 * File:   32-byte MZ header, then the image (code, constants, data).
 * Memory: one segment from offset 0: image, BSS, stack. CS = SS = the load
 *         segment, IP = _start, SP = top of the stack; no relocations.
 *
 * The header asks DOS for exactly the paragraphs of BSS and stack beyond the
 * image (minimum = maximum), so the program holds no more memory than it
 * uses. The build passes --defsym=__dos_stack_size=N and binds
 * DosProgramEntry to the program's main function.
 */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

__dos_header_size = 32;

SECTIONS
{
  /* The header lies at file offset 0; its VMA is outside the program's
     segment so that it cannot clash with the image, which starts at 0. */
  .mz_header 0x100000 : AT(0)
  {
    SHORT(0x5A4D)                            /* "MZ" */
    SHORT(__dos_file_size % 512)             /* bytes in the last page */
    SHORT((__dos_file_size + 511) / 512)     /* 512-byte pages in the file */
    SHORT(0)                                 /* relocation entries */
    SHORT(__dos_header_size / 16)            /* header paragraphs */
    SHORT(__dos_extra_paragraphs)            /* minimum allocation */
    SHORT(__dos_extra_paragraphs)            /* maximum allocation */
    SHORT(0)                                 /* SS, relative to the image */
    SHORT(__dos_stack_top)                   /* SP */
    SHORT(0)                                 /* checksum, unused */
    SHORT(_start)                            /* IP */
    SHORT(0)                                 /* CS, relative to the image */
    SHORT(0x1C)                              /* relocation table offset */
    SHORT(0)                                 /* overlay number */
    LONG(0)                                  /* pad to a paragraph */
  }

  .image 0 : AT(__dos_header_size)
  {
    KEEP(*(.text.dos_entry))
    *(.text .text.*)
    *(.rodata .rodata.*)
    *(.data .data.*)
    /* The linker's own tables for position-independent code; the programs
       are built without it, so these stay empty (asserted below). */
    __dos_got_start = .;
    *(.got .got.plt .igot.plt .iplt)
    __dos_got_end = .;
    /* Static constructors would need running before main; the programs
       have none, and the assertion below keeps it so. */
    __dos_init_start = .;
    *(.init_array .init_array.* .ctors .ctors.*)
    __dos_init_end = .;
    /* A whole number of paragraphs, so that DOS's count of image paragraphs
       and ours cannot differ by a rounding. */
    . = ALIGN(16);
  }
  __dos_image_end = .;

  /* BSS and the stack after it, both in memory only. They share one
     output section: the stack must never be placed over BSS. */
  .bss (NOLOAD) :
  {
    __dos_bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    __dos_bss_end = .;
    . = ALIGN(16);
    __dos_stack_bottom = .;
    . += __dos_stack_size;
    . = ALIGN(16);
    __dos_stack_top = .;
  }

  __dos_extra_paragraphs = (__dos_stack_top - __dos_image_end) / 16;
  __dos_file_size = __dos_header_size + __dos_image_end;

  /DISCARD/ :
  {
    *(.note .note.*)
    *(.comment)
    *(.rel.* .rel.dyn .rela.*)
    *(.eh_frame .eh_frame_hdr)
    *(.fini_array .fini_array.* .dtors .dtors.*)
  }
}

ASSERT(SIZEOF(.mz_header) == __dos_header_size, "MZ header is not 32 bytes")
ASSERT(__dos_init_end == __dos_init_start,
       "static constructors are not run in the DOS build: make the global constant-initialised")
ASSERT(__dos_got_end == __dos_got_start, "the DOS build has no GOT or PLT: compile with -fno-pic")
ASSERT(__dos_stack_size >= 1024, "DOS stack too small")
ASSERT(__dos_stack_bottom >= __dos_bss_end, "stack overlaps BSS")
ASSERT(__dos_bss_start >= __dos_image_end, "BSS must follow the image")
ASSERT(__dos_stack_top <= 0xFFF0,
       "program does not fit in one 64 KiB segment (image + BSS + stack)")
