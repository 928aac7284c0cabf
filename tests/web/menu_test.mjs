// The port's menu in the page, in Debian's headless Chromium: Esc in play opens it and the run
// stands still (no frame, the sound clock stopped); a volume step in it is kept in local storage
// and sounded outside the game's sound; Esc plays on; Ctrl+Q ends the run.
//
//   node menu_test.mjs --web DIR CASE
//
// Exit status 0 when the case holds, 1 when it does not, 77 when the browser or the driver is
// missing.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, normalize } from 'node:path';
import { Failure, check, launch, loadDriver, parseArguments, serve, sleep, waitFor, waitForTest,
         watchConsole } from './harness.mjs';

const options = parseArguments();
const puppeteer = await loadDriver(options);
const work = mkdtempSync(join(tmpdir(), 'quorevan-menu-'));

const extraFiles = new Map();

async function openPage(query = '?test') {
  const server = await serve({ folder: normalize(options.web) }, { files: extraFiles });
  const browser = await launch(puppeteer, { profile: join(work, 'profile'), window: { width: 800, height: 600 },
                                            viewport: { width: 800, height: 600 } });
  const page = await browser.newPage();
  const { errors } = watchConsole(page);
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html${query}`);
  await waitForTest(page);
  return { page, errors, close: async () => { await browser.close(); server.close(); } };
}

const settingsText = (page) => page.evaluate(() => Object.keys(localStorage).map((k) => localStorage.getItem(k))
  .join('\n'));

async function roundTrip() {
  const { page, errors, close } = await openPage();
  try {
    await page.keyboard.press('Enter');
    await waitFor(page, 'the run to start', () => quorevanTest.running());
    await page.keyboard.press('y');
    await page.keyboard.press('Space');
    await waitFor(page, 'play frames', () => quorevanTest.frames() > 10);

    await page.keyboard.press('Escape');
    await waitFor(page, 'the menu', () => quorevanTest.menuPage() === 'main');
    // What the run stood at, once the frame under way when Esc came has ended.
    await sleep(300);
    const frames = await page.evaluate(() => quorevanTest.frames());
    const clock = await page.evaluate(() => quorevanTest.clock());
    await sleep(1500);
    check(await page.evaluate(() => quorevanTest.frames()) === frames, 'frames ran while the menu was up');
    const clockNow = await page.evaluate(() => quorevanTest.clock());
    check(clockNow === clock, `the sound clock ran on from ${clock} to ${clockNow} while the menu was up`);

    // Down to the volume, Right a step: kept at once, and heard as a short tone.
    const before = await page.evaluate(() => quorevanTest.previews());
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowRight');
    await waitFor(page, 'the volume kept', () => Object.keys(localStorage).some(
      (k) => /\nvolume = 75\n/.test('\n' + localStorage.getItem(k) + '\n')));
    check(await page.evaluate(() => quorevanTest.previews()) === before + 1, 'the volume step was not sounded');
    check(await page.evaluate(() => quorevanTest.frames()) === frames, 'the volume step ran frames');

    await page.keyboard.press('Escape');
    await waitFor(page, 'the menu closed', () => quorevanTest.menuPage() === '');
    await waitFor(page, 'frames again', (f) => quorevanTest.frames() > f + 5, frames);
    const resumed = await page.evaluate(() => quorevanTest.clock());
    check(resumed >= clock, `the clock went back from ${clock} to ${resumed}`);
    console.log(`the menu stood at frame ${frames}, clock ${clock}, for 1.8 s; the run went on`);

    // Ctrl+Q ends the run, as closing the window does.
    await page.keyboard.down('Control');
    await page.keyboard.press('q');
    await page.keyboard.up('Control');
    await waitFor(page, 'the run to end', () => !quorevanTest.running());
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));

    // Kept for the next visit: the page loaded again shows it.
    await page.reload();
    await waitForTest(page);
    const text = await settingsText(page);
    check(/\nvolume = 75\n/.test('\n' + text + '\n'), 'the volume is not kept: ' + JSON.stringify(text));
    check(await page.evaluate(() => Number(document.getElementById('volume').value)) === 75,
          'the page does not show the kept volume');
  } finally {
    await close();
  }
}

// A game kept in the page's hall of fame is listed on the menu's own hall page.
async function hall() {
  const { page, errors, close } = await openPage();
  try {
    await page.keyboard.press('Enter');
    await waitFor(page, 'the run to start', () => quorevanTest.running());
    await page.keyboard.type('y');
    await page.keyboard.type('g');
    await waitFor(page, 'play', () => quorevanTest.frames() > 5);
    await page.keyboard.type('*');
    await waitFor(page, 'the game-over screen', () => quorevanTest.pad() === 'Return X');
    await waitFor(page, 'the game kept', () => quorevanFame.rows().rows.length === 1);
    await page.keyboard.press('Escape');
    await waitFor(page, 'the menu', () => quorevanTest.menuPage() === 'main');
    for (let i = 0; i < 8; ++i) await page.keyboard.press('ArrowDown');
    await waitFor(page, 'HALL OF FAME chosen', () => quorevanTest.menuItem() === 'HALL OF FAME');
    await page.keyboard.press('Enter');
    await waitFor(page, 'the hall\'s page', () => quorevanTest.menuPage() === 'hall');
    const listed = (await page.evaluate(() => quorevanTest.menuHall())).split('\n').filter((l) => l !== '');
    const kept = await page.evaluate(() => quorevanFame.rows().rows);
    check(listed.length === 1 && listed[0] !== '', 'the menu\'s hall lists ' + JSON.stringify(listed));
    check(listed[0] === kept[0].line, `the menu lists ${JSON.stringify(listed[0])}, the page's hall ` +
          JSON.stringify(kept[0].line));
    console.log('the menu\'s hall lists: ' + listed[0]);
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
  } finally {
    await close();
  }
}

// While a script is watched and the menu is up, the viewer's keys are the menu's: Return and
// space do not take over or hold, the arrows move in the menu.
async function viewerUnderMenu() {
  extraFiles.set('/demo.script', 'keys y g\nat 5 up up 6\nat 400 space\n');
  const { page, errors, close } = await openPage('?test&play=demo.script');
  try {
    await waitFor(page, 'the offer to watch', () => document.getElementById('message').textContent.includes('watch'));
    await page.keyboard.press('Enter');
    await waitFor(page, 'the run to start', () => quorevanTest.running());
    await waitFor(page, 'watching', () => quorevanTest.watching() && quorevanTest.frames() > 10);
    await page.keyboard.press('Escape');
    await waitFor(page, 'the menu', () => quorevanTest.menuPage() === 'main');
    await page.keyboard.press('ArrowDown');
    await waitFor(page, 'the menu moved', () => quorevanTest.menuItem() === 'VOLUME');
    // Return on the volume's gauge does nothing; space neither: neither reaches the viewer.
    await page.keyboard.press('Enter');
    await page.keyboard.press(' ');
    await page.keyboard.press('ArrowUp');
    await waitFor(page, 'the menu moved back', () => quorevanTest.menuItem() === 'RESUME');
    check(await page.evaluate(() => quorevanTest.watching()), 'Return under the menu took over from the script');
    await page.keyboard.press('Escape');
    await waitFor(page, 'the menu closed', () => quorevanTest.menuPage() === '');
    check(await page.evaluate(() => quorevanTest.watching()), 'the script no longer plays');
    // The menu closed, Return is the viewer's again: it takes over.
    await page.keyboard.press('Enter');
    await waitFor(page, 'taken over', () => !quorevanTest.watching());
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
  } finally {
    await close();
  }
}

const cases = { 'round-trip': roundTrip, hall, 'viewer-under-menu': viewerUnderMenu };
let status = 0;
try {
  if (!cases[options.case]) throw new Failure('no such case ' + options.case);
  await cases[options.case]();
  console.log('passed');
} catch (e) {
  console.log('FAILED: ' + (e instanceof Failure ? e.message : e.stack));
  status = 1;
}
rmSync(work, { recursive: true, force: true });
process.exit(status);
