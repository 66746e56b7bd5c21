// Makes the README's picture of the HTML report (doc/html-report.png): the
// example's report with /I /K /D in headless Chromium, its top (the index
// and the listing, after following a CALL to its SUB) above its cross
// reference, two screenshots of the page set one above the other.
//
// Usage: node readme_screenshot.mjs SRCMAP EXAMPLES_DIR WORK_DIR OUT.png
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const [srcmap, examples, work, out] = process.argv.slice(2).map((p) => path.resolve(p));
const require = createRequire(path.join(work, 'package.json'));
const { chromium } = require('playwright-core');

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'srcmap-picture-'));
for (const name of fs.readdirSync(examples)) {
  fs.copyFileSync(path.join(examples, name), path.join(dir, name));
}
execFileSync(srcmap, ['payroll', '/H', '/I', '/K', '/D'], { cwd: dir, stdio: 'pipe' });
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ||
    execFileSync('sh', ['-c', 'command -v chromium']).toString().trim(),
  args: ['--headless', '--disable-gpu', '--no-first-run'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1000, height: 380 } });
  await page.goto(pathToFileURL(path.join(dir, 'payroll.html')).href);
  const settle = () => page.evaluate(() => new Promise((done) =>
    requestAnimationFrame(() => requestAnimationFrame(done))));
  await settle();
  const top = path.join(dir, 'top.png');
  await page.screenshot({ path: top });
  // The cross reference: names from D on, with their marked definitions
  // and declarations.
  for (let round = 0; round < 3; round++) {
    await page.evaluate(() => {
      const link = document.querySelector('.letters a[href="#ref-D"]') ||
        [...document.querySelectorAll('.letters a')].find((a) => a.textContent === 'D');
      const entry = document.getElementById(
        decodeURIComponent(link.getAttribute('href').slice(1)));
      window.scrollTo(0, entry.getBoundingClientRect().top + window.scrollY);
    });
    await settle();
  }
  const xref = path.join(dir, 'xref.png');
  await page.screenshot({ path: xref });
  const sheet = await browser.newPage({ viewport: { width: 1000, height: 764 } });
  await sheet.goto(`data:text/html,<body style="margin:0;background:%23888">` +
    `<img src="data:image/png;base64,${fs.readFileSync(top).toString('base64')}" style="display:block">` +
    `<img src="data:image/png;base64,${fs.readFileSync(xref).toString('base64')}" style="display:block;margin-top:4px"></body>`);
  await sheet.screenshot({ path: out });
} finally {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
