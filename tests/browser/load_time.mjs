// Prints how long headless Chromium takes to load an HTML report: the
// median, over a few loads in fresh pages, of the time from the start of
// the navigation to the end of the page's load event, as the page itself
// measures it (the browser's own start is not counted). For the benchmark;
// it checks nothing.
//
// Usage: node load_time.mjs WORK_DIR REPORT [LOADS]
// WORK_DIR holds the pinned driver (tests/browser/run.sh installs it there);
// the browser is $CHROMIUM, or chromium on the PATH.
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const [work, report, loadsText] = process.argv.slice(2);
const loads = Number(loadsText || 5);
const require = createRequire(path.join(path.resolve(work), 'package.json'));
const { chromium } = require('playwright-core');
const executablePath = process.env.CHROMIUM ||
  execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'])
    .toString().trim();

const browser = await chromium.launch({
  executablePath,
  args: ['--headless', '--disable-gpu', '--no-first-run',
         '--disable-background-networking', '--disable-component-update',
         '--disable-sync'],
});
const times = [];
try {
  for (let i = 0; i < loads; i++) {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(pathToFileURL(path.resolve(report)).href, { waitUntil: 'load' });
    times.push(await page.evaluate(() => {
      const [navigation] = performance.getEntriesByType('navigation');
      return navigation.loadEventEnd - navigation.startTime;
    }));
    await page.close();
  }
} finally {
  await browser.close();
}
times.sort((a, b) => a - b);
console.log(`${times[Math.floor(times.length / 2)].toFixed(0)} ms`);
