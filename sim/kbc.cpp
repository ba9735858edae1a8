#include "kbc.h"

#include "pc.h"

namespace sim {

// Until the controller is modelled it behaves as an absent one: the data
// and status ports float high and writes go nowhere.
uint8_t KbcRead(Pc&, uint16_t) { return 0xFF; }
void KbcWrite(Pc&, uint16_t, uint8_t) {}

}  // namespace sim
