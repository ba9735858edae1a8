// The XMS driver's three A20 functions, wrapped under the names their error
// lines print, and the two globals of every XMS call.
//
// Two variants with the same names, tests and messages:
//   - this header: the pack variant, through XmsCall and a RegisterPack
//     (DORVANT, BELMIRO, the status panel);
//   - xms_direct.h: the direct-call variant, AH alone and a bare far call
//     (VARNOSK's timed loops). It lives in namespace XmsDirect, so that both
//     can sit in one host binary; a program includes the one header it uses
//     and the DOS build links only that variant.
//
// A failed call writes one line, e.g. "XMSA20Enable Error: 82h", and ends
// the program with exit code 0: the call does not return.
#pragma once

#include <stdint.h>

#include "machine.h"
#include "xms_functions.h"

// XmsEntry (machine.h) is defined here: the driver's entry point, nil
// (0000:0000) until ReportXmsDriver finds a driver.

// When true, a failed local enable or disable returns quietly. The query
// reports its failures regardless.
extern bool IgnoreErrors;

// True when XmsEntry is the nil address, i.e. no driver has been found.
bool XmsEntryIsNil();

// Precondition of all three: XmsEntry is not nil.
bool isXMSA20Enabled();  // function 07h: BL 00h, then AX nonzero = enabled
void XMSA20Enable();     // function 05h: AX exactly 0001h = done
void XMSA20Disable();    // function 06h: AX exactly 0001h = done

// One call of the driver function in AH, in a pack of its own, that judges
// nothing: the answer as the driver gave it (A20SCAN reports failures as
// results, not as error lines).
XmsAnswer CallXmsFunction(uint8_t function);

// The judgement of a driver answer, shared by both variants.
bool JudgeA20Query(XmsAnswer answer);
void JudgeA20Switch(const char* message, XmsAnswer answer);
// Ends the program (ExitProgram does not come back).
void ReportXmsError(const char* message, uint8_t code);
