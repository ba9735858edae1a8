#include "gates.h"

void XmsCall(RegisterPack& pack) {
  // A pack may come from anywhere (the installation check's zero fill, an
  // earlier call's returned flags): the driver must not inherit a cleared
  // interrupt flag or a set direction flag from it.
  pack.EFLAGS = uint32_t(GetFlags());
  CallXmsEntry(pack);
}
