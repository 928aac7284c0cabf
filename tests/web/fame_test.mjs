// The page's hall of fame end to end in Debian's headless Chromium: a game played to its end is
// kept in local storage with the score the runner's --verify computes from its recording; its
// "share" link, opened in a fresh browser, watches that very game to the runner's end picture;
// a damaged link says so in one line; a full storage is said once and keeps the best. One case
// a run:
//
//   node fame_test.mjs --web DIR --replay BIN CASE
//
// Exit status 0 when the case holds, 1 when it does not, 77 when the browser or the driver is
// missing.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { deflateSync } from 'node:zlib';
import { join, normalize } from 'node:path';
import { check, launch, loadDriver, parseArguments, runCase, serve, sleep, waitFor as waitUpTo, waitForTest,
         watchConsole } from './harness.mjs';
import { shownAtPixelCentres } from './shown.mjs';

const COLOUR = [0x000000, 0x55ffff, 0xff55ff, 0xffffff];

const options = parseArguments();
const puppeteer = await loadDriver(options);

const work = mkdtempSync(join(tmpdir(), 'quorevan-fame-'));
let profiles = 0;

// --- the runner -----------------------------------------------------------------------------

function scriptFile(script) {
  const path = join(work, 'script-' + Math.random().toString(36).slice(2));
  writeFileSync(path, script);
  return path;
}

function runnerEnd(script) {
  const out = join(work, 'end.pgm');
  execFileSync(options.replay, ['--snap', `end:${out}`, scriptFile(script)], { stdio: ['ignore', 'ignore', 'pipe'] });
  return Array.from(readFileSync(out).subarray('P5\n320 200\n3\n'.length));
}

// The games `--verify` sees end in a script: [number, score, sectors, rating].
function verify(script) {
  const out = execFileSync(options.replay, ['--verify', scriptFile(script)], { stdio: ['ignore', 'pipe', 'pipe'] });
  return out.toString().trim().split('\n').filter((l) => l !== '').map((line) => {
    const found = /^game (\d+): score (-?\d+), sectors (\d+), rating (.+)$/.exec(line);
    check(found !== null, '--verify printed ' + line);
    return [Number(found[1]), Number(found[2]), Number(found[3]), found[4]];
  });
}

// --- the page -------------------------------------------------------------------------------

const server = await serve({ folder: normalize(options.web) });
const base = `http://127.0.0.1:${server.address().port}/index.html`;

// A browser of its own each time: a fresh page knows nothing of the one before.
async function openPage(address, beforeScripts = null) {
  const browser = await launch(puppeteer, { profile: join(work, 'profile-' + ++profiles),
                                            window: { width: 800, height: 600 },
                                            viewport: { width: 800, height: 600 } });
  const page = await browser.newPage();
  const { errors, warnings } = watchConsole(page);
  if (beforeScripts) await page.evaluateOnNewDocument(beforeScripts);
  await page.goto(address);
  await waitForTest(page);
  return { page, errors, warnings, close: () => browser.close() };
}

// The hall's waits are longer: whole games are played in them.
const waitFor = (page, what, fn, arg, timeout = 30000) => waitUpTo(page, what, fn, arg, timeout);

async function startGame(page) {
  await page.keyboard.press('Enter');
  await waitFor(page, 'the run to start', () => quorevanTest.running());
}

// A click at the control's centre, once it is the control found there (the mouse moved there
// first, as a player's does, which brings back tools faded at rest).
async function tap(page, selector) {
  const centre = await page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await page.mouse.move(centre.x, centre.y);
  const at = await page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    return { x, y, found: document.elementFromPoint(x, y) === e };
  });
  check(at.found, `${selector} is not what lies at its centre`);
  await page.mouse.click(at.x, at.y);
}

function comparePictures(name, got, want) {
  check(got !== null && got.length === want.length, `${name}: no picture of ${want.length} pixels`);
  const wrong = got.findIndex((c, i) => c !== want[i]);
  check(wrong < 0, `${name}: differs first at (${wrong % 320}, ${Math.floor(wrong / 320)})`);
}

function checkNoErrors(errors) {
  check(errors.length === 0, 'console errors: ' + errors.join(' | '));
}

// From the colour question to the game-over screen: colour, a few keys of play, and the end.
async function playAGame(page, flying) {
  await page.keyboard.type('y');
  await page.keyboard.type('g');
  if (flying) {
    await page.evaluate(() => quorevanTest.holdAfter(10));
    await waitFor(page, 'frame 10', () => quorevanTest.holding());
    for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowUp', ' ']) await page.keyboard.press(key);
    await page.evaluate(() => { quorevanTest.holdAfter(90); quorevanTest.release(); });
    await waitFor(page, 'frame 90', () => quorevanTest.holding());
    await page.keyboard.press('ArrowDown');
    await page.keyboard.type('*');
    await page.evaluate(() => { quorevanTest.holdAfter(0); quorevanTest.release(); });
  } else {
    await waitFor(page, 'play', () => quorevanTest.pad().includes('fire') || quorevanTest.frames() > 0);
    await page.keyboard.type('*');
  }
  await waitFor(page, 'the game-over screen', () => quorevanTest.pad() === 'Return X');
}

const rows = (page) => page.evaluate(() => quorevanFame.rows());

// --- the cases ------------------------------------------------------------------------------

const cases = {
  // A finished game is in the hall with the runner's score for its recording; its share link,
  // opened afresh, watches it to the very picture the runner ends on, and is not kept again.
  async share() {
    let link;
    let recording;
    {
      const { page, errors, close } = await openPage(base + '?test');
      try {
        const disabled = await page.$eval('#share', (b) => b.disabled);
        check(disabled, 'share is offered before a game has ended');
        await startGame(page);
        await playAGame(page, true);
        const hall = await rows(page);
        check(hall.warning === '' && hall.rows.length === 1, 'the hall: ' + JSON.stringify(hall));
        const [row] = hall.rows;
        recording = await page.evaluate((name) => quorevanFame.recording(name), row.recording);
        // The last game's recording, and the line that says what game it holds.
        const last = await page.evaluate(() => quorevanFame.lastGame());
        check(recording.startsWith(last) && /^# kept in the hall of fame: -?\d+ \d+ (colour|grey) \S+ 1\n$/.test(
          recording.slice(last.length)), 'the kept recording is not the last game: ' + recording.slice(last.length));
        check(/^# recorded by the quorevan web page /.test(recording), 'the recording: ' + recording.slice(0, 80));
        const games = verify(recording);
        check(games.length === 1, `${games.length} games end in the recording`);
        const [number, score, sectors, rating] = games[0];
        const shown = ` 1 ${String(score).padStart(6)} ${rating}`;
        check(number === 1 && row.line === shown, `the hall says '${row.line}', --verify '${shown}'`);
        check(row.detail.startsWith(`${sectors} sectors, colour, `), 'the detail: ' + row.detail);
        const stored = await page.evaluate(() => localStorage.getItem('quorevan.fame.scores'));
        check(stored.startsWith('# quorevan hall of fame, version 1\n') &&
              stored.includes(`\n${score} ${sectors} colour `), 'the index in local storage: ' + stored);

        await tap(page, '#share');
        await waitFor(page, 'the link', () => document.querySelector('#fame-line input') !== null);
        link = await page.$eval('#fame-line input', (e) => e.value);
        check(link.startsWith(base + '#watch=') && /^[A-Za-z0-9_-]+$/.test(link.split('#watch=')[1]),
              'the link: ' + link.slice(0, 120));
        // Where the browser has a share sheet, the link goes to it.
        await page.evaluate(() => {
          window.sheet = [];
          navigator.share = async (what) => { window.sheet.push(what); };
        });
        await tap(page, '#share');
        await waitFor(page, 'the share sheet', () => window.sheet.length === 1);
        const sheet = await page.evaluate(() => window.sheet[0]);
        check(sheet.url === link, 'the share sheet got ' + JSON.stringify(sheet));
        await waitFor(page, 'the line saying so', () => quorevanFame.line().startsWith('shared'));
        checkNoErrors(errors);
      } finally {
        await close();
      }
    }
    const want = runnerEnd(recording);
    const { page, errors, close } = await openPage(link.replace('#', '?test#'));
    try {
      await waitFor(page, 'the offer to watch', () => document.getElementById('message').textContent.includes('watch'));
      const detail = await page.$eval('#detail', (e) => e.textContent);
      check(detail.startsWith('watching the shared game'), 'the page says: ' + detail);
      await startGame(page);
      check(await page.evaluate(() => quorevanTest.watching()), 'not watching the shared game');
      await waitFor(page, 'the shared game\'s end', () => !quorevanTest.watching() && quorevanTest.pad() === 'Return X');
      await sleep(300);
      comparePictures('the shared game\'s end (screen)', await page.evaluate(() => quorevanTest.screen()), want);
      comparePictures('the shared game\'s end (shown)', await shownAtPixelCentres(page), want.map((c) => COLOUR[c]));
      const hall = await rows(page);
      check(hall.rows.length === 0, 'watching a shared game kept it: ' + JSON.stringify(hall));
      checkNoErrors(errors);
    } finally {
      await close();
    }
  },

  // A link cut short, changed or not one of ours: one line where the player looks, and the
  // page plays as ever.
  async 'damaged-link'() {
    const good = await (async () => {
      const { page, close } = await openPage(base + '?test');
      try {
        return await page.evaluate(() => quorevanFame.linkFor('keys y g\nat 5 *\n'));
      } finally {
        await close();
      }
    })();
    const data = good.split('#watch=')[1];
    const middle = Math.floor(data.length / 2);
    const changed = data.slice(0, middle) + (data[middle] === 'A' ? 'B' : 'A') + data.slice(middle + 1);
    for (const [what, fragment] of [['cut short', data.slice(0, data.length - 6)], ['changed', changed],
                                    ['not base64', 'a%20b!'], ['empty', '']]) {
      const { page, errors, close } = await openPage(base + '?test#watch=' + fragment);
      try {
        await waitFor(page, `the word on a link ${what}`,
                      () => document.getElementById('detail').textContent.includes('damaged'));
        const said = await page.$eval('#detail', (e) => e.textContent);
        check(said.startsWith('this link to a game is damaged (cut short or changed)') && !said.includes('\n'),
              `a link ${what}: ${said}`);
        // What is wrong with it, in the link's own terms: not a network's fault.
        check(!/fetch|network/i.test(said), `a link ${what}: ${said}`);
        if (what === 'cut short' || what === 'changed') {
          check(said.endsWith(': it does not unpack'), `a link ${what}: ${said}`);
        }
        const overlay = await page.$eval('#overlay', (e) => getComputedStyle(e).display);
        check(overlay !== 'none', `a link ${what}: the word is not in sight`);
        await startGame(page);
        check(!(await page.evaluate(() => quorevanTest.watching())), `a link ${what}: watching something`);
        checkNoErrors(errors);
      } finally {
        await close();
      }
    }
  },

  // A short link holding far more than any recording (256 MiB of zeros in a third of a
  // megabyte): refused once what it unpacks to passes the limit, never unpacked whole.
  async 'link-bomb'() {
    const bomb = deflateSync(Buffer.alloc(256 << 20, '#'), { level: 9 });
    const fragment = bomb.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    // Every byte the page's inflater hands out, counted.
    const counting = () => {
      const Inflater = window.DecompressionStream;
      window.inflatedBytes = 0;
      window.DecompressionStream = class {
        constructor(format) {
          const inner = new Inflater(format);
          const count = new TransformStream({
            transform(chunk, out) {
              window.inflatedBytes += chunk.length;
              out.enqueue(chunk);
            },
          }, undefined, { highWaterMark: 1 });
          this.writable = inner.writable;
          this.readable = inner.readable.pipeThrough(count);
        }
      };
    };
    const { page, errors, close } = await openPage(base + '?test#watch=' + fragment, counting);
    try {
      await waitFor(page, 'the word on the link', () => document.getElementById('detail').textContent.includes('damaged'));
      const said = await page.$eval('#detail', (e) => e.textContent);
      check(said === 'this link to a game is damaged (cut short or changed): it holds more than a recording',
            'the page says: ' + said);
      const inflated = await page.evaluate(() => window.inflatedBytes);
      check(inflated > 16 << 20 && inflated < 40 << 20, `${inflated} bytes unpacked for a limit of ${16 << 20}`);
      await startGame(page);
      check(!(await page.evaluate(() => quorevanTest.watching())), 'watching the link');
      checkNoErrors(errors);
    } finally {
      await close();
    }
  },

  // Storage full, the hall's own share of it or the browser's: a game that does not fit is
  // not kept, the best stay, and the page says so once however many games follow.
  async 'full-storage'() {
    const { page, errors, warnings, close } = await openPage(base + '?test');
    try {
      await startGame(page);
      await playAGame(page, false);
      const first = await rows(page);
      check(first.rows.length === 1, 'the first game was not kept: ' + JSON.stringify(first));
      const again = async () => {
        await page.keyboard.press('Enter');
        await waitFor(page, 'the colour question again', () => quorevanTest.pad() === 'Y N');
        await playAGame(page, false);
      };
      // The hall's share is all it holds now: no room for the next game's recording.
      await page.evaluate(() => {
        let used = 0;
        for (let i = 0; i < localStorage.length; ++i) {
          const key = localStorage.key(i);
          if (key.startsWith('quorevan.fame.')) used += localStorage.getItem(key).length;
        }
        quorevanFame.storage.budget = used;
      });
      await again();
      await again();
      const hall = () => warnings.filter((w) => (w.includes('storage') || w.includes('hall of fame')) &&
                                                !w.includes('settings'));
      const full = hall();
      check(full.length === 1, 'the page said: ' + JSON.stringify(warnings));
      check(full[0] === 'QUOREVAN: the storage is full: this game is not kept (only the best game is kept)',
            'the page said: ' + full[0]);
      check(JSON.stringify(await rows(page)) === JSON.stringify(first), 'the hall changed');

      // The browser's own quota: everything else the origin may hold goes to a junk item.
      await page.evaluate(() => {
        quorevanFame.storage.budget = 4 << 20;
        let low = 0;
        let high = 16 << 20;
        while (high - low > 1) {
          const mid = Math.floor((low + high) / 2);
          try {
            localStorage.setItem('quorevan.test.junk', 'x'.repeat(mid));
            low = mid;
          } catch (e) {
            high = mid;
          }
        }
        localStorage.setItem('quorevan.test.junk', 'x'.repeat(low));
      });
      const room = await page.evaluate(() => {
        try {
          localStorage.setItem('quorevan.test.probe', 'x'.repeat(64));
          return true;
        } catch (e) {
          return false;
        }
      });
      check(!room, 'the storage did not fill');
      await again();
      // The same full storage, not said again; no other trouble either.
      check(hall().length === 1, 'the page said: ' + JSON.stringify(warnings));
      // A choice made now cannot be kept either: said once, where the player looks.
      await page.evaluate(() => {
        Module.quorevanPage.saveSettings('volume = 40\n'.repeat(100));
        Module.quorevanPage.saveSettings('volume = 41\n'.repeat(100));
      });
      const settingsSaid = warnings.filter((w) => w.includes('settings'));
      check(settingsSaid.length === 1 &&
            settingsSaid[0] === "QUOREVAN: the settings cannot be kept: the page's local storage is full",
            'the page said: ' + JSON.stringify(settingsSaid));
      const statusSaid = await page.$eval('#status', (e) => e.textContent);
      check(statusSaid === "the settings cannot be kept: the page's local storage is full", 'the page shows: ' + statusSaid);
      const after = await rows(page);
      check(JSON.stringify(after) === JSON.stringify(first), 'the hall changed: ' + JSON.stringify(after));
      const kept = await page.evaluate((name) => quorevanFame.recording(name), first.rows[0].recording);
      check(verify(kept).length === 1, 'the first game\'s recording is gone');
      checkNoErrors(errors);
    } finally {
      await close();
    }
  },
};

await runCase(cases, options, 'web.fame', work, () => server.close());
