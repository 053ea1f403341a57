// A build step: nuclivo.html, the page with its script, its WebAssembly and
// its icon inside it, which runs opened from a file (an attachment, a USB
// stick), where a browser loads nothing from beside it. The site's manifest
// and its link to the inventory page are left out: a file is no site.
//
//   node singlefile.mjs PAGE SCRIPT WASM ICON OUTPUT
import fs from 'node:fs';

const [page, script, wasm, icon, output] = process.argv.slice(2);
const base64 = (file) => fs.readFileSync(file).toString('base64');

// The one place of `from` in the page, as `to`; a page without it is a
// page this step no longer knows.
let html = fs.readFileSync(page, 'utf8');
const replace = (from, to) => {
  if (html.split(from).length !== 2) throw new Error(`${page}: not one "${from}"`);
  html = html.replace(from, () => to);
};

// An inline script ends at the first "</script", and "<!--" changes how
// the browser reads up to there.
const code = fs.readFileSync(script, 'utf8');
if (/<\/script|<!--/i.test(code)) throw new Error(`${script} cannot stand inside a <script> element`);

replace('<link rel="icon" href="nuclivo.png">', `<link rel="icon" href="data:image/png;base64,${base64(icon)}">`);
replace('<link rel="manifest" href="nuclivo.webmanifest">\n', '');
replace('\n<a href="inventory.html">Decay a CSV inventory</a>', '');
replace(
  '<script src="nuclivo.js"></script>',
  `<script>var Module = { wasmBinary: Uint8Array.from(atob('${base64(wasm)}'), (c) => c.charCodeAt(0)) };</script>\n` +
    `<script>\n${code}</script>`,
);
fs.writeFileSync(output, html);
