'use strict';
// What the site's first page suggests, in one place: the emulator it
// starts, the peer machine each emulator starts as (the page's machine is
// that machine's DOSBox settings), and the commands it suggests, in the
// order it suggests them on a fresh machine. The peer matrix runs the same
// commands as a session on both machines, so the peers' judge holds each
// line against a real AT's, and the site test types them on the page.
//
// DOSBox-X with hma=false: A20 is off at start, as on a real AT with DOS
// loaded low, and every line of the four commands is what a real AT
// prints. With DOS in the HMA the line is on at start, and DOSBox-X's one
// latch behind the 8042 and port 92h makes A20SCAN's port 92h lines differ
// from a real AT's; DOSBox's 8042 lets the BIOS take KESTRIN's answers.

const DEFAULT_BACKEND = 'dosboxx';

const BACKENDS = {
  dosboxx: { title: 'DOSBox-X', peerMachine: 'dosboxx-nohma' },
  dosbox: { title: 'DOSBox', peerMachine: 'dosbox074' },
};

const SEQUENCE = ['A20SCAN', 'DORVANT E', 'KESTRIN', 'DORVANT /?'];

const SESSION = { id: 'site-sequence', name: `The web site's suggestions: ${SEQUENCE.join(', ')}` };

// ['A20SCAN', ''], ['DORVANT', 'E'], ...
function sequenceRows() {
  return SEQUENCE.map((command) => {
    const space = command.indexOf(' ');
    return space < 0 ? [command, ''] : [command.slice(0, space), command.slice(space + 1)];
  });
}

module.exports = { DEFAULT_BACKEND, BACKENDS, SEQUENCE, SESSION, sequenceRows };
