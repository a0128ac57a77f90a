// Reads a screenshot (PNG, 8 bits per channel, not interlaced) far enough to tell whether it shows
// something: its size, and how many colours its top band holds. A band of one colour where the
// page draws its toolbar means the picture was taken before the page was painted.
import { inflateSync } from "node:zlib";

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const CHANNELS = { 0: 1, 2: 3, 4: 2, 6: 4 }; // grey, RGB, grey + alpha, RGBA

/** The picture's size and its rows of raw pixel bytes (filters undone). */
export function decodePng(bytes) {
  if (!bytes.subarray(0, 8).equals(SIGNATURE)) throw new Error("not a PNG picture");
  let offset = 8;
  let header;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString("latin1", offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9], interlace: body[12] };
    } else if (type === "IDAT") {
      data.push(body);
    } else if (type === "IEND") {
      break;
    }
    offset += 12 + length;
  }
  if (!header) throw new Error("PNG picture without a header");
  const channels = CHANNELS[header.colour];
  if (header.depth !== 8 || !channels || header.interlace !== 0) {
    throw new Error(`PNG kind not read here: depth ${header.depth}, colour type ${header.colour}, interlace ${header.interlace}`);
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = header.width * channels;
  const rows = [];
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < header.height; y++) {
    const start = y * (stride + 1);
    const filter = raw[start];
    const row = Buffer.from(raw.subarray(start + 1, start + 1 + stride));
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? row[i - channels] : 0;
      const up = previous[i];
      const upLeft = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = left;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (left + up) >> 1;
      else if (filter === 4) add = paeth(left, up, upLeft);
      else if (filter !== 0) throw new Error(`PNG row ${y} has an unknown filter ${filter}`);
      row[i] = (row[i] + add) & 0xff;
    }
    rows.push(row);
    previous = row;
  }
  return { width: header.width, height: header.height, channels, rows };
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

/** The number of distinct colours in the top `band` rows of a decoded picture. */
export function bandColours(picture, band) {
  const colours = new Set();
  for (const row of picture.rows.slice(0, band)) {
    for (let i = 0; i < row.length; i += picture.channels) {
      colours.add(row.subarray(i, i + picture.channels).toString("hex"));
    }
  }
  return colours.size;
}

/**
 * Checks a screenshot of a window whose page draws its toolbar along the top: returns its size,
 * or throws when its top 60 px hold a single colour.
 */
export function checkScreenshot(bytes, band = 60) {
  const picture = decodePng(bytes);
  if (bandColours(picture, band) <= 1) {
    throw new Error(`the top ${band} px of the ${picture.width} x ${picture.height} picture are one colour: nothing painted there`);
  }
  return { width: picture.width, height: picture.height };
}
