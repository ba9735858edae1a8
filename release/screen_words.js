'use strict';
// The words of the programs' screens, as their sources define them
// (screen_words.json, written by scripts/screen-words.js from lib/ and
// tools/): screenWords('tools/a20scan/a20scan.cpp').kRealLabel is the label
// A20SCAN writes in front of the memory wrap's state.

const WORDS = require('./screen_words.json');

function screenWords(file) {
  const words = WORDS.files[file];
  if (!words) throw new Error(`screen_words.json has no words of ${file} (node scripts/screen-words.js update)`);
  return new Proxy(words, {
    get(target, name) {
      if (typeof name === 'string' && !(name in target)) {
        throw new Error(`screen_words.json: ${file} defines no ${name}`);
      }
      return target[name];
    },
  });
}

module.exports = { screenWords };
