'use strict';
// The DOSBox-X machines the toolkit is shown on: each a change to the
// runner's base settings (runner.js BASE_CONF), by id. The web site's DOS
// prompt starts as one of them (site/suggested.js names which); the peer
// rows run on every one (tests/peer/dosboxx/matrix.js adds what each
// machine must show).

const DOSBOXX_MACHINES = {
  dosboxx: { title: 'DOSBox-X (emulators 8.4.2), XMS, DOS in HMA, a20=mask', settings: {} },
  'dosboxx-nohma': { title: 'DOSBox-X, XMS, hma=false', settings: { 'dos.hma': 'false' } },
  'dosboxx-noxms': { title: 'DOSBox-X, xms=false', settings: { 'dos.xms': 'false' } },
  'dosboxx-a20on': { title: 'DOSBox-X, XMS, hma=false, a20=on', settings: { 'dos.hma': 'false', 'dosbox.a20': 'on' } },
  'dosboxx-a20off': {
    title: 'DOSBox-X, XMS, hma=false, a20=off', settings: { 'dos.hma': 'false', 'dosbox.a20': 'off' },
  },
  'dosboxx-onfake': {
    title: 'DOSBox-X, XMS, hma=false, a20=on_fake', settings: { 'dos.hma': 'false', 'dosbox.a20': 'on_fake' },
  },
};

module.exports = { DOSBOXX_MACHINES };
