// Writes every image of a Glyphane list file as "<image>_txt.png" with one of the
// npm packages a Node user would pick, as such a user would script it:
//   node node_png.mjs MODULES_FOLDER TOOL JOBS LIST X Y POINTS COLOUR
// TOOL: napi-fast, napi-best (@napi-rs/image, adaptive filter: decoding and
// encoding only, as it draws no text), sharp-1 (compression level 1), sharp
// (its defaults); sharp draws the text. sharp-jpeg writes "<image>_txt.jpg"
// instead, a JPEG at quality 92, every block coded again (bench/keep-jpeg.sh).
// JOBS images are under way at a time.
import { createRequire } from 'node:module';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';

const [modules, tool, jobs, list, x, y, points, colour] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(modules), 'node_modules', 'index.js'));

function escapeXml(text) {
    return text.replace(/[<>&'"]/g, (c) => `&#${c.charCodeAt(0)};`);
}

function napiWriter(compressionType) {
    const { Transformer, CompressionType, FilterType } = require('@napi-rs/image');
    return async (image) => new Transformer(await readFile(image))
        .png({ compressionType: CompressionType[compressionType], filterType: FilterType.Adaptive });
}

function sharpWriter(options, format = 'png') {
    const sharp = require('sharp');
    // At 96 dpi, as Glyphane draws on an image that records no resolution; Pango
    // reads a span's size in 1024ths of a point.
    return async (image, caption) => {
        const text = {
            text: `<span foreground="${colour}" size="${Math.round(Number(points) * 1024)}">${escapeXml(caption)}</span>`,
            font: 'Liberation Sans', dpi: 96, rgba: true,
        };
        return sharp(image).composite([{ input: { text }, left: Number(x), top: Number(y) }])
            [format](options).toBuffer();
    };
}

const writers = {
    'napi-fast': () => napiWriter('Fast'),
    'napi-best': () => napiWriter('Best'),
    'sharp-1': () => sharpWriter({ compressionLevel: 1 }),
    sharp: () => sharpWriter({}),
    'sharp-jpeg': () => sharpWriter({ quality: 92 }, 'jpeg'),
};
const suffix = tool === 'sharp-jpeg' ? '_txt.jpg' : '_txt.png';
if (!writers[tool]) {
    console.error(`unknown tool ${tool}`);
    process.exit(2);
}
const write = writers[tool]();
const pairs = (await readFile(list, 'utf8')).split('\n').filter((line) => line).map((line) => {
    const space = line.indexOf(' ');
    return space < 0 ? [line, ''] : [line.slice(0, space), line.slice(space + 1)];
});
let next = 0;
async function worker() {
    while (next < pairs.length) {
        const [image, caption] = pairs[next++];
        await writeFile(`${image}${suffix}`, await write(image, caption));
    }
}
await Promise.all(Array.from({ length: Number(jobs) }, worker));
