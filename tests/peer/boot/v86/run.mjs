// Boots the loader's floppy image in v86 (npm "v86", WebAssembly) with
// Debian's SeaBIOS and writes the loader's stream to standard output.
//
//   node run.mjs FLOPPY.IMG
//
// v86 has no debug console: a write to port E9h reaches no device. This
// script puts a handler on the port through v86's own I/O table, so the
// loader writes its stream as on QEMU and Bochs, byte for byte, at the
// instruction that writes it. v86 has no exit port either: the run ends at
// the loader's end mark (ESC E). v86 runs on the host's clock, so a
// program's 55-tick pause takes its 3 s.
import fs from "node:fs";
import { V86 } from "v86";

const kSeaBios = "/usr/share/seabios/bios.bin";
const kVgaBios = "/usr/share/seabios/vgabios-stdvga.bin";
const kDebugPort = 0xe9;
const kEsc = 0x1b;

function image(path) {
  const bytes = fs.readFileSync(path);
  return { buffer: bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length) };
}

const floppy = process.argv[2];
if (!floppy) {
  process.stderr.write("usage: node run.mjs FLOPPY.IMG\n");
  process.exit(2);
}

const emulator = new V86({
  wasm_path: new URL("v86.wasm", import.meta.resolve("v86")).pathname,
  bios: image(kSeaBios),
  vga_bios: image(kVgaBios),
  fda: image(floppy),
  memory_size: 32 * 1024 * 1024,
  autostart: true,
  disable_speaker: true,
  disable_keyboard: true,
  disable_mouse: true,
});

const stream = [];
let escaped = false;
let raw = false;  // the exit code byte after ESC X
emulator.add_listener("emulator-ready", () => {
  const io = emulator.v86 && emulator.v86.cpu && emulator.v86.cpu.io;
  if (!io || typeof io.register_write !== "function") {
    process.stderr.write("run.mjs: this v86 has no I/O table to hook port E9h into\n");
    process.exit(1);
  }
  io.register_write(kDebugPort, {}, (byte) => {
    stream.push(byte);
    // ESC ESC is an escaped ESC, ESC X is followed by one raw byte, ESC E
    // is the end mark.
    if (raw) {
      raw = false;
    } else if (escaped) {
      escaped = false;
      raw = byte === 0x58;
      if (byte === 0x45) {
        process.stdout.write(Buffer.from(stream), () => {
          emulator.destroy();
          process.exit(0);
        });
      }
    } else if (byte === kEsc) {
      escaped = true;
    }
  });
});
