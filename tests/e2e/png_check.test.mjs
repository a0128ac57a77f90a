// The screenshot check on pictures made here: a black one and one with a drawn top band, in the
// PNG kinds the check reads, with the row filters an encoder picks.
import { test } from "node:test";
import assert from "node:assert/strict";
import { crc32, deflateSync } from "node:zlib";
import { checkScreenshot, decodePng } from "./png_check.mjs";

function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, "latin1");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])));
  return Buffer.concat([head, body, crc]);
}

// A PNG of `width` x `height` whose pixel at (x, y) is `pixel(x, y)` (an array of channel bytes);
// row y is stored with filter `filterOf(y)`.
function encodePng(width, height, colour, pixel, filterOf = () => 0) {
  const channels = { 2: 3, 6: 4 }[colour];
  const stride = width * channels;
  const raw = [];
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(stride);
    for (let x = 0; x < width; x++) Buffer.from(pixel(x, y)).copy(row, x * channels);
    const filter = filterOf(y);
    const out = Buffer.alloc(stride);
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? row[i - channels] : 0;
      const up = previous[i];
      const upLeft = i >= channels ? previous[i - channels] : 0;
      const p = left + up - upLeft;
      const paeth = [left, up, upLeft].sort((a, b) => Math.abs(p - a) - Math.abs(p - b))[0];
      const predicted = [0, left, up, (left + up) >> 1, paeth][filter];
      out[i] = (row[i] - predicted) & 0xff;
    }
    raw.push(Buffer.from([filter]), out);
    previous = row;
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = colour;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.concat(raw))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const black = () => [0, 0, 0, 255];
// A light window with a grey toolbar band whose buttons are darker squares.
const drawn = (x, y) => (y < 40 ? (x % 30 < 20 && y > 10 && y < 30 ? [60, 60, 60, 255] : [220, 220, 220, 255]) : [243, 243, 243, 255]);

test("a black picture is refused, naming its size", () => {
  assert.throws(() => checkScreenshot(encodePng(90, 80, 6, black)), /top 60 px of the 90 x 80 picture are one colour/);
});

test("a picture one colour only below its top band is refused; one with a drawn band passes", () => {
  const blackTop = (x, y) => (y < 60 ? [0, 0, 0, 255] : drawn(x, y));
  assert.throws(() => checkScreenshot(encodePng(90, 80, 6, blackTop)), /one colour/);
  assert.deepEqual(checkScreenshot(encodePng(90, 80, 6, drawn)), { width: 90, height: 80 });
});

test("every row filter and both colour kinds decode to the pixels drawn", () => {
  for (const colour of [2, 6]) {
    const pixel = (x, y) => [(x * 7 + y) & 0xff, (y * 13) & 0xff, (x * y) & 0xff, 255].slice(0, colour === 2 ? 3 : 4);
    const picture = decodePng(encodePng(17, 10, colour, pixel, (y) => y % 5));
    for (let y = 0; y < 10; y++) {
      for (let x = 0; x < 17; x++) {
        const at = picture.rows[y].subarray(x * picture.channels, (x + 1) * picture.channels);
        assert.deepEqual([...at], pixel(x, y), `colour type ${colour}, pixel ${x},${y}`);
      }
    }
  }
});

test("a file that is not a PNG picture is refused as such", () => {
  assert.throws(() => checkScreenshot(Buffer.from("<html>not a picture</html>")), /not a PNG picture/);
});
