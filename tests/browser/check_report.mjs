// Builds the HTML report of the bundled example and checks it in headless
// Chromium: every fragment link has its target, clicking a GOSUB's number
// reaches the line with that label, clicking a name reaches its entry,
// clicking a line number in an entry comes back to the listing, and the
// page logs no errors. With /D, on a small program of its own, clicking a
// reference to a line that does not exist reaches its Missing Line Numbers
// entry. Keeps a screenshot and reports the load time; with the benchmark's
// generator, also the load time of a 32,767-line program's report, whose
// links are checked too.
//
// Usage: node check_report.mjs SRCMAP EXAMPLES_DIR WORK_DIR [GENERATOR]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const [srcmap, examples, work, generator] =
  process.argv.slice(2).map((p) => path.resolve(p));
const require = createRequire(path.join(path.resolve(work), 'package.json'));
const { chromium } = require('playwright-core');

let passed = 0;
let failed = 0;
function check(what, ok, detail = '') {
  if (ok) {
    passed++;
    console.log(`ok   ${what}`);
  } else {
    failed++;
    console.log(`FAIL ${what}${detail ? ': ' + detail : ''}`);
  }
}

// The report, built as a user would: `srcmap payroll /H /I /K` in a copy of
// the examples.
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'srcmap-browser-'));
for (const name of fs.readdirSync(examples)) {
  fs.copyFileSync(path.join(examples, name), path.join(dir, name));
}
execFileSync(srcmap, ['payroll', '/H', '/I', '/K'], { cwd: dir, stdio: 'pipe' });
const report = path.join(dir, 'payroll.html');
check('srcmap payroll /H /I /K writes payroll.html', fs.existsSync(report));
const html = fs.readFileSync(report, 'utf8');
check('the document has no script and no event attributes',
      !/<script|\son[a-z]+=/i.test(html));

// Every href="#..." of the page has an element with that id.
async function checkLinks(page, what) {
  const dangling = await page.evaluate(() => {
    const missing = [];
    const links = document.querySelectorAll('a[href^="#"]');
    for (const a of links) {
      const id = decodeURIComponent(a.getAttribute('href').slice(1));
      if (!document.getElementById(id)) missing.push(a.getAttribute('href'));
    }
    return { count: links.length, missing };
  });
  check(`${what}: every one of ${dangling.count} fragment links has its id`,
        dangling.count > 0 && dangling.missing.length === 0,
        dangling.missing.slice(0, 5).join(' '));
}

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM,
  args: ['--headless', '--disable-gpu', '--no-first-run',
         '--disable-background-networking', '--disable-component-update',
         '--disable-sync'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  const requests = [];
  page.on('request', (request) => {
    if (!request.url().startsWith('file:')) requests.push(request.url());
  });

  const started = Date.now();
  await page.goto(pathToFileURL(report).href, { waitUntil: 'load' });
  const loadMs = Date.now() - started;

  await checkLinks(page, 'payroll.html');

  // Whether the element with `id` is the location's target and on screen.
  async function reached(id, on = page) {
    return on.evaluate((id) => {
      const target = document.getElementById(id);
      if (!target) return { hash: location.hash, inView: false };
      const box = target.getBoundingClientRect();
      return {
        hash: location.hash,
        inView: box.bottom > 0 && box.top < window.innerHeight,
        text: target.textContent,
      };
    }, id);
  }

  // A GOSUB's target number: the line link right after a GOSUB keyword.
  const gosub = await page.evaluateHandle(() => {
    for (const a of document.querySelectorAll('.listing a[href^="#L"]')) {
      const before = a.previousElementSibling;
      if (before && before.textContent === 'GOSUB') return a;
    }
    return null;
  });
  const gosubTarget = await gosub.evaluate((a) => a && {
    href: a.getAttribute('href'), label: a.textContent,
  });
  check('the listing has a GOSUB with a linked target', gosubTarget !== null);
  if (gosubTarget) {
    await gosub.asElement().click();
    const at = await reached(gosubTarget.href.slice(1));
    check(`clicking GOSUB ${gosubTarget.label} goes to ${gosubTarget.href}`,
          at.hash === gosubTarget.href, at.hash);
    check('that line is in view', at.inView);
    const labelled = (at.text || '').replace(/^\d+ /, '');
    check(`that line starts with label ${gosubTarget.label}`,
          labelled.startsWith(gosubTarget.label + ' '), at.text);
  }

  // A name in the listing: an identifier linked to its references entry.
  const name = await page.evaluateHandle(() => {
    const title = [...document.querySelectorAll('h2')]
      .find((h) => h.textContent.endsWith(' References'));
    const references = title && title.nextElementSibling;
    if (!references) return null;
    for (const a of document.querySelectorAll('.listing a[href^="#S"]')) {
      const entry = document.getElementById(a.getAttribute('href').slice(1));
      if (entry && references.contains(entry) && /^[A-Za-z]/.test(a.textContent)) {
        return a;
      }
    }
    return null;
  });
  const nameTarget = await name.evaluate((a) => a && {
    href: a.getAttribute('href'), text: a.textContent,
  });
  check('the listing has a linked name', nameTarget !== null);
  if (nameTarget) {
    await name.asElement().click();
    const at = await reached(nameTarget.href.slice(1));
    check(`clicking ${nameTarget.text} goes to its entry ${nameTarget.href}`,
          at.hash === nameTarget.href, at.hash);
    check('the entry is in view and names it',
          at.inView && (at.text || '').startsWith(nameTarget.text), at.text);

    // A line number in that entry, back to the listing.
    const back = await page.locator(`[id="${nameTarget.href.slice(1)}"] a`).last();
    const backHref = await back.getAttribute('href');
    await back.click();
    const line = await reached(backHref.slice(1));
    check(`clicking line ${backHref.slice(2)} in the entry goes to ${backHref}`,
          line.hash === backHref && line.inView, line.hash);
    check(`line ${backHref.slice(2)} shows ${nameTarget.text}`,
          (line.text || '').includes(nameTarget.text), line.text);
  }

  // Back to the GOSUB's target for the picture: the jumped-to line lit.
  if (gosubTarget) {
    await page.evaluate((href) => { location.hash = href; }, gosubTarget.href);
  }
  const screenshot = path.join(work, 'payroll-report.png');
  await page.screenshot({ path: screenshot });
  check(`screenshot kept in ${screenshot}`, fs.existsSync(screenshot));

  console.log(`load time: ${loadMs} ms for payroll.html, ${html.length} bytes (reported, not checked)`);

  // With /D: a jump to a line that does not exist is marked and leads to its
  // entry under Missing Line Numbers, whose line number leads back.
  fs.writeFileSync(path.join(dir, 'checks.bas'),
                   '10 GOSUB 100: GOTO 540\n20 END\n100 RETURN\n100 REM AGAIN\n');
  execFileSync(srcmap, ['checks', '/H', '/D'], { cwd: dir, stdio: 'pipe' });
  const checksPage = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  checksPage.on('pageerror', (error) => errors.push(String(error)));
  await checksPage.goto(pathToFileURL(path.join(dir, 'checks.html')).href,
                        { waitUntil: 'load' });
  await checkLinks(checksPage, 'checks.html');
  const missing = checksPage.locator('.listing a.missing');
  check('checks.html: the jump to 540 is the one marked missing',
        (await missing.count()) === 1 && (await missing.textContent()) === '540');
  const missingHref = await missing.first().getAttribute('href');
  await missing.first().click();
  const entry = await reached(missingHref.slice(1), checksPage);
  const section = await checksPage.evaluate((id) => {
    const box = document.getElementById(id);
    const title = box && box.closest('.xref').previousElementSibling;
    return title ? title.textContent : '';
  }, missingHref.slice(1));
  check(`checks.html: clicking 540 goes to ${missingHref}, in view`,
        entry.hash === missingHref && entry.inView, entry.hash);
  check('checks.html: that entry is 540 under Missing Line Numbers',
        section === 'Missing Line Numbers' && /^540\s+1$/.test(entry.text || ''),
        `${section}: ${entry.text}`);
  await checksPage.locator(`[id="${missingHref.slice(1)}"] a`).first().click();
  const referring = await reached('L1', checksPage);
  check('checks.html: its line number leads back to line 1',
        referring.hash === '#L1' && referring.inView, referring.hash);
  await checksPage.close();

  // The largest program srcmap numbers: 32,767 lines.
  if (generator) {
    const big = execFileSync(generator, ['--style', 'structured', '--lines', '32767'],
                             { maxBuffer: 1 << 28 });
    fs.writeFileSync(path.join(dir, 'big.bas'), big);
    execFileSync(srcmap, ['big', '/H', '/K', '/R32767'], { cwd: dir, stdio: 'pipe' });
    const bigReport = path.join(dir, 'big.html');
    const bigPage = await browser.newPage({ viewport: { width: 1200, height: 800 } });
    bigPage.on('pageerror', (error) => errors.push(String(error)));
    const bigStarted = Date.now();
    await bigPage.goto(pathToFileURL(bigReport).href, { waitUntil: 'load' });
    const bigMs = Date.now() - bigStarted;
    await checkLinks(bigPage, 'big.html');
    // Far jumps land on their line although the blocks between them were
    // never laid out: a line near the end from the first entry, and back.
    const last = await bigPage.evaluate(() => {
      let most = 0;
      for (const a of document.querySelectorAll('.xref a[href^="#L"]')) {
        most = Math.max(most, Number(a.getAttribute('href').slice(2)));
      }
      return most;
    });
    const far = bigPage.locator(`.xref a[href="#L${last}"]`).first();
    await far.scrollIntoViewIfNeeded();
    await far.click();
    const at = await reached(`L${last}`, bigPage);
    check(`big.html: a line number in an entry reaches line ${last}`,
          last > 30000 && at.hash === `#L${last}` && at.inView, at.hash);
    const early = bigPage.locator('.listing a[href^="#S"]').first();
    const earlyHref = await early.getAttribute('href');
    await early.click();
    const entry = await reached(earlyHref.slice(1), bigPage);
    check(`big.html: a name on line 1 reaches its entry ${earlyHref}`,
          entry.hash === earlyHref && entry.inView, entry.hash);
    console.log(`load time: ${bigMs} ms for big.html (32,767 lines), ` +
                `${fs.statSync(bigReport).size} bytes (reported, not checked)`);
    await bigPage.close();
  }

  check('no console errors', errors.length === 0, errors.join(' | '));
  check('no requests leave the file', requests.length === 0,
        requests.join(' '));
} finally {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
