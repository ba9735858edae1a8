'use strict';
// The programs that ship, in their order: tools/programs.txt, the list the
// build reads too.

const fs = require('fs');
const path = require('path');

const LIST = path.join(__dirname, '..', 'tools', 'programs.txt');

function readPrograms(file = LIST) {
  const names = fs.readFileSync(file, 'utf8').split('\n')
    .map((line) => line.replace(/#.*/, '').trim())
    .filter((line) => line !== '');
  for (const name of names) {
    if (!/^[A-Z0-9_]{1,8}$/.test(name)) throw new Error(`${file}: not a DOS program name: ${name}`);
  }
  return names;
}

module.exports = { PROGRAMS: readPrograms(), readPrograms };
