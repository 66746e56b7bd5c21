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
    for (const a of document.querySelectorAll('.listing a[href^="#ref-"]')) {
      const entry = document.getElementById(a.getAttribute('href').slice(1));
      if (entry && entry.closest('.xref') && /^[A-Za-z]/.test(a.textContent)) {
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

  // What is drawn, at a wide and a narrow window, in the light and the dark
  // colour preference: every entry shows its name at its left before its
  // line numbers, lines wider than the window scroll sideways to their end,
  // keywords look like text and names like links, and the text is readable.
  execFileSync(srcmap, ['payroll', '/H', '/I', '/K', '/D', '/Opayroll-ikd.html'],
               { cwd: dir, stdio: 'pipe' });
  const longName = 'AccountBalanceCarriedForwardFromLastYear';  // 40 characters
  const longLineNo = 3;
  const longLine = ('20 PRINT "' + 'wide '.repeat(60)).slice(0, 284) +
                   '": GOTO 10 \' END';
  fs.writeFileSync(path.join(dir, 'wide.bas'), [
    `10 ${longName} = ${longName} + 1`,
    `DIM SHARED ${longName.toUpperCase()}2, ShortName`,
    longLine,
    'GOSUB 10: ShortName = 1',
    '',
  ].join('\n'));
  execFileSync(srcmap, ['wide', '/H', '/K', '/D'], { cwd: dir, stdio: 'pipe' });
  check('wide.bas has a line of 300 characters', longLine.length === 300,
        String(longLine.length));

  // Every entry of every section: the name's box is drawn inside the page and
  // ends before the first line number begins (on its line, or the number
  // goes on below it); entries do not overlap.
  async function checkEntries(on, what) {
    const result = await on.evaluate(() => {
      const bad = [];
      let count = 0;
      for (const block of document.querySelectorAll('.xref .c')) {
        block.scrollIntoView();
        let above = null;
        for (const entry of block.children) {
          count++;
          // The box of the name's text as drawn, not of its element, which
          // may stand where its text does not.
          const name = entry.querySelector('.name');
          const text = document.createRange();
          if (name) text.selectNodeContents(name);
          const box = name ? text.getBoundingClientRect() : null;
          const label = name ? name.textContent : entry.id;
          if (!box || box.width <= 0 || box.height <= 0) {
            bad.push(`${label}: no box`);
            continue;
          }
          if (box.left + window.scrollX < 0) bad.push(`${label}: left ${box.left}`);
          const first = name.nextElementSibling;
          if (first) {
            const number = first.getClientRects()[0];
            const after = number.left >= box.right - 0.5 ||
                          number.top >= box.bottom - 0.5;
            if (!after) {
              bad.push(`${label}: ends at ${box.right}, its first number ` +
                       `${first.textContent} begins at ${number.left}`);
            }
          }
          const entryBox = entry.getBoundingClientRect();
          if (above && entryBox.top < above.bottom - 0.5) {
            bad.push(`${label}: overlaps the entry above`);
          }
          above = entryBox;
        }
      }
      window.scrollTo(0, 0);
      return { count, bad };
    });
    check(`${what}: the name of each of ${result.count} entries is drawn ` +
          'inside the page, before its line numbers',
          result.count > 0 && result.bad.length === 0,
          result.bad.slice(0, 5).join('; '));
  }

  // The longest line scrolled sideways with the mouse wheel, as a reader
  // would: the page moves and the line's last character comes into view.
  async function checkWideLine(on, what) {
    const start = await on.evaluate((id) => {
      const line = document.getElementById(id);
      line.scrollIntoView({ block: 'center' });
      window.scrollTo(0, window.scrollY);
      const box = line.getBoundingClientRect();
      return { x: window.scrollX, y: box.top + box.height / 2 };
    }, `L${longLineNo}`);
    await on.mouse.move(20, start.y);
    await on.mouse.wheel(20000, 0);
    await on.waitForFunction(
        (x) => window.scrollX > x, start.x, { timeout: 5000 }).catch(() => {});
    const end = await on.evaluate((id) => {
      const line = document.getElementById(id);
      const text = line.lastChild;
      const range = document.createRange();
      range.setStart(text, text.length - 1);
      range.setEnd(text, text.length);
      const box = range.getBoundingClientRect();
      return { x: window.scrollX, left: box.left, right: box.right,
               width: window.innerWidth, last: text.textContent.slice(-3) };
    }, `L${longLineNo}`);
    check(`${what}: the 300-character line scrolls sideways to its end ` +
          `(scrolled ${end.x} px)`,
          end.x > start.x && end.last === 'END' && end.left >= 0 &&
            end.right <= end.width + 0.5,
          JSON.stringify(end));
    await on.evaluate(() => window.scrollTo(0, 0));
  }

  // Keywords take the colour of the text around them, names stand out as
  // links, and text, links and line numbers keep a readable contrast with
  // the page's background.
  async function checkColours(on, what, scheme) {
    const found = await on.evaluate(() => {
      const rgb = (text) => text.match(/[\d.]+/g).slice(0, 3).map(Number);
      const luminance = ([r, g, b]) => {
        const lin = (c) => {
          c /= 255;
          return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
        };
        return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
      };
      const contrast = (a, b) => {
        const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
        return (hi + 0.05) / (lo + 0.05);
      };
      const background = rgb(getComputedStyle(document.body).backgroundColor);
      const colour = (el) => rgb(getComputedStyle(el).color);
      const line = document.querySelector('.listing .c>div[id]');
      const keyword = document.querySelector('.listing a[href^="#kw-"]');
      const name = document.querySelector('.listing a[href^="#ref-"]');
      const label = document.querySelector('.listing a[href^="#L"]');
      const number = document.querySelector('.listing .n');
      const samples = { text: line, name, label, number };
      const ratios = {};
      for (const [key, el] of Object.entries(samples)) {
        ratios[key] = el ? contrast(colour(el), background) : 0;
      }
      return {
        dark: luminance(background) < 0.1,
        keywordIsText: !!keyword &&
          colour(keyword).join() === colour(keyword.parentElement).join(),
        nameIsLink: !!name &&
          colour(name).join() !== colour(name.parentElement).join(),
        ratios,
      };
    });
    check(`${what}: the background follows the ${scheme} preference`,
          found.dark === (scheme === 'dark'));
    check(`${what}: keywords take the text's colour, names stand out`,
          found.keywordIsText && found.nameIsLink, JSON.stringify(found));
    const low = Object.entries(found.ratios).filter(([, r]) => r < 4.5);
    check(`${what}: text, names, labels and line numbers contrast at least 4.5:1`,
          low.length === 0, JSON.stringify(found.ratios));
  }

  // Two frames: the blocks now in view are laid out and painted.
  async function settled(on) {
    await on.evaluate(() => new Promise((done) => {
      requestAnimationFrame(() => requestAnimationFrame(done));
    }));
  }

  // Included lines show where they stand in their own file, as drawn; every
  // word of a joined phrase belongs to its link.
  async function checkPositionsAndPhrases(on, what) {
    const found = await on.evaluate(() => {
      const positions = [...document.querySelectorAll('.listing .f')];
      const shown = positions.filter((f) => {
        const box = f.getBoundingClientRect();
        return box.width > 0 && box.height > 0 &&
          /^PAYROLL\.BI:\d+$/.test(f.textContent);
      });
      // Each keyword entry of two words: the listing's links to it, by line.
      const phrases = {};
      for (const entry of document.querySelectorAll('[id^="kw-"]')) {
        const name = entry.querySelector('.name').textContent;
        // PRINT # and INPUT # end in a sign, DEF FN in the start of a name.
        if (!name.includes(' ') || name.includes('#') || name === 'DEF FN') {
          continue;
        }
        const href = '#' + encodeURIComponent(entry.id).replace(/%24/g, '$');
        const words = new Set();
        for (const a of document.querySelectorAll(`.listing a[href="${href}"]`)) {
          words.add(a.textContent.toUpperCase());
        }
        phrases[name] = [...words];
      }
      return { positions: positions.length, shown: shown.length,
               first: positions[0] && positions[0].textContent, phrases };
    });
    check(`${what}: every included line shows its file and line (${found.first})`,
          found.positions > 0 && found.shown === found.positions,
          JSON.stringify(found));
    const split = Object.entries(found.phrases)
      .filter(([name, words]) => name.split(' ').some((w) => !words.includes(w)));
    check(`${what}: every word of ${Object.keys(found.phrases).length} joined ` +
          'phrases is a link to its entry',
          Object.keys(found.phrases).length > 0 && split.length === 0,
          JSON.stringify(split));
  }

  for (const width of [1280, 400]) {
    for (const scheme of ['light', 'dark']) {
      const shown = await browser.newPage({
        viewport: { width, height: 800 }, colorScheme: scheme,
      });
      shown.on('pageerror', (error) => errors.push(String(error)));
      const at = `${width} px, ${scheme}`;
      await shown.goto(pathToFileURL(path.join(dir, 'payroll-ikd.html')).href,
                       { waitUntil: 'load' });
      await checkColours(shown, `payroll /I /K /D at ${at}`, scheme);
      if (scheme === 'light') {
        await checkEntries(shown, `payroll /I /K /D at ${at}`);
        await checkPositionsAndPhrases(shown, `payroll /I /K /D at ${at}`);
      }
      // The picture: the end of the listing and the start of the cross
      // reference, where names and their line numbers show.
      for (let round = 0; round < 3; round++) {
        // Again once the blocks in view are laid out at their real size.
        await shown.evaluate(() => {
          const title = document.querySelector('h2');
          window.scrollTo(0, title.getBoundingClientRect().top +
                          window.scrollY - window.innerHeight / 3);
        });
        await settled(shown);
      }
      const picture = path.join(work, `payroll-${width}-${scheme}.png`);
      await shown.screenshot({ path: picture });
      check(`screenshot kept in ${picture}`, fs.existsSync(picture));

      await shown.goto(pathToFileURL(path.join(dir, 'wide.html')).href,
                       { waitUntil: 'load' });
      if (scheme === 'light') {
        await checkEntries(shown, `wide.html at ${at}`);
        await checkWideLine(shown, `wide.html at ${at}`);
      }
      await shown.close();
    }
  }

  // Go to definition, the index, the letter bar and typed entry ids, on a
  // program of its own: a reference reaches the line that defines its name,
  // the definition itself its entry.
  fs.writeFileSync(path.join(dir, 'defs.bas'), [
    'DECLARE SUB SetEmployee (X)',
    'DEF FNTax (A) = A * .2',
    'ON ERROR GOTO Trouble',
    'GOSUB MenuTrap',
    'CALL SetEmployee(1)',
    'SetEmployee 2',
    'PRINT FNTax(100)',
    'END',
    'MenuTrap:',
    'PRINT "menu"',
    'RETURN',
    'Trouble:',
    'RESUME NEXT',
    'SUB SetEmployee (X)',
    'PRINT X',
    'END SUB',
    'Count% = 1',
    '',
  ].join('\n'));
  execFileSync(srcmap, ['defs', '/H', '/K'], { cwd: dir, stdio: 'pipe' });
  const defsUrl = pathToFileURL(path.join(dir, 'defs.html')).href;
  const defs = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  defs.on('pageerror', (error) => errors.push(String(error)));
  await defs.goto(defsUrl, { waitUntil: 'load' });
  await checkLinks(defs, 'defs.html');

  // The text of a listing line after its number.
  const lineText = (text) => (text || '').replace(/^\s*\d+ /, '');
  // Clicks the listing's link with text `name` on line `from` and checks
  // that it lands, in view, on the line that starts with `defined`.
  async function followToDefinition(from, name, defined) {
    const link = defs.locator(`[id="L${from}"] a`, { hasText: name }).first();
    const href = await link.getAttribute('href');
    await link.click();
    const at = await reached(href.slice(1), defs);
    check(`defs.html: ${name} on line ${from} goes to ${href}, in view, ` +
          `the line "${defined}"`,
          at.hash === href && /^#L\d+$/.test(href) && at.inView &&
            lineText(at.text).startsWith(defined),
          `${at.hash}: ${at.text}`);
  }
  await followToDefinition(4, 'MenuTrap', 'MenuTrap:');
  await followToDefinition(3, 'Trouble', 'Trouble:');
  await followToDefinition(5, 'SetEmployee', 'SUB SetEmployee');
  await followToDefinition(6, 'SetEmployee', 'SUB SetEmployee');
  await followToDefinition(1, 'SetEmployee', 'SUB SetEmployee');
  await followToDefinition(7, 'FNTax', 'DEF FNTax');

  // The definition itself leads to the name's entry: two clicks reach every
  // use.
  const subLine = await defs.evaluate(() =>
    [...document.querySelectorAll('.listing [id^="L"]')]
      .find((l) => /^\s*\d+ SUB SetEmployee/.test(l.textContent)).id);
  const own = defs.locator(`[id="${subLine}"] a`, { hasText: 'SetEmployee' });
  const ownHref = await own.getAttribute('href');
  await own.click();
  const ownEntry = await reached(ownHref.slice(1), defs);
  check(`defs.html: the SUB line's SetEmployee goes to its entry ${ownHref}`,
        ownHref === '#ref-SetEmployee' && ownEntry.inView &&
          (ownEntry.text || '').startsWith('SetEmployee'),
        `${ownEntry.hash}: ${ownEntry.text}`);

  // In that entry the definition and the declaration stand out as drawn,
  // and a legend says what the marks mean.
  const marks = await defs.evaluate(() => {
    const entry = document.getElementById('ref-SetEmployee');
    const style = (el) => el && getComputedStyle(el);
    const def = style(entry.querySelector('.def'));
    const decl = style(entry.querySelector('.decl'));
    const plain = style(entry.querySelector('a:not(.def):not(.decl)'));
    const legend = document.querySelector('.legend');
    return {
      def: def && Number(def.fontWeight) >= 600 &&
        def.textDecorationLine.includes('underline'),
      decl: decl && decl.textDecorationLine.includes('underline') &&
        Number(decl.fontWeight) < 600,
      plain: plain && !plain.textDecorationLine.includes('underline') &&
        Number(plain.fontWeight) < 600,
      legend: !!legend && legend.getBoundingClientRect().height > 0 &&
        /defined/.test(legend.textContent) && /declared/.test(legend.textContent),
    };
  });
  check('defs.html: definition lines bold and underlined, declarations ' +
        'underlined, other lines plain, with a legend',
        marks.def && marks.decl && marks.plain && marks.legend,
        JSON.stringify(marks));

  // The index: its procedure and label links reach their definitions, and
  // the contents reach the listing and each section.
  const index = await defs.evaluate(() =>
    [...document.querySelectorAll('nav a')].map((a) => ({
      href: a.getAttribute('href'), text: a.textContent })));
  for (const item of index.filter((i) => /^#L/.test(i.href))) {
    await defs.locator(`nav a[href="${item.href}"]`).first().click();
    const at = await reached(item.href.slice(1), defs);
    const shown = item.text.replace(/^(SUB|FUNCTION|DEF) /, '');
    check(`defs.html: the index's ${item.text} reaches its definition`,
          at.hash === item.href && at.inView &&
            lineText(at.text).includes(shown),
          `${at.hash}: ${at.text}`);
  }
  const wanted = ['SUB SetEmployee', 'DEF FNTax', 'MenuTrap', 'Trouble'];
  check('defs.html: the index lists the procedures and labels',
        wanted.every((w) => index.some((i) => i.text === w)),
        index.map((i) => i.text).join(', '));
  for (const id of ['listing', 'keywords', 'references']) {
    check(`defs.html: the index links to #${id}`,
          index.some((i) => i.href === `#${id}`) &&
            (await defs.evaluate((id) => !!document.getElementById(id), id)));
  }

  // A typed or bookmarked entry id reaches its entry.
  for (const [typedId, name] of [['ref-SetEmployee', 'SetEmployee'],
                            ['ref-FNTax', 'FNTax'],
                            ['kw-GOSUB', 'GOSUB'],
                            ['kw-ON-ERROR', 'ON ERROR'],
                            ['ref-Count%', 'Count%'],
                            ['ref-Count%25', 'Count%']]) {
    const typed = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await typed.goto(`${defsUrl}#${typedId}`, { waitUntil: 'load' });
    const id = typedId.replace('%25', '%');  // the id the fragment names
    const at = await reached(id, typed);
    check(`defs.html#${typedId} opens at the entry of ${name}`,
          at.inView && (at.text || '').startsWith(name + ' '),
          `${at.hash}: ${at.text}`);
    await typed.close();
  }

  // The letter bar: each letter reaches the first entry under it.
  const letters = await defs.evaluate(() =>
    [...document.querySelectorAll('.letters a')].map((a) => ({
      href: a.getAttribute('href'), text: a.textContent })));
  for (const letter of letters) {
    await defs.locator(`.letters a[href="${letter.href}"]`).first().click();
    const at = await reached(decodeURIComponent(letter.href.slice(1)), defs);
    const first = (at.text || '').charAt(0).toUpperCase();
    check(`defs.html: the letter bar's ${letter.text} reaches ${letter.href}`,
          at.inView && (letter.text === 'others' ? !/[A-Z]/.test(first)
                                                 : first === letter.text),
          `${at.hash}: ${at.text}`);
  }
  check('defs.html: the letter bar has S, M and T',
        ['S', 'M', 'T'].every((l) => letters.some((x) => x.text === l)),
        letters.map((l) => l.text).join(''));
  await defs.close();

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
    const early = bigPage.locator('.listing a[href^="#ref-"]').first();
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
