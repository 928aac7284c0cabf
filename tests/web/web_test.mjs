// End-to-end runs of the web page in Debian's headless Chromium. Serves the built folder on
// 127.0.0.1 with a plain static server (no special headers), drives the page with
// puppeteer-core and checks what a player sees and hears against the headless runner and the
// desktop's speaker signal. One case a run:
//
//   node web_test.mjs --web DIR --replay BIN --render BIN CASE
//
// Exit status 0 when the case holds, 1 when it does not, 77 when the browser or the driver is
// missing.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { request as httpRequest } from 'node:http';
import { tmpdir } from 'node:os';
import { join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gunzipSync } from 'node:zlib';
import { Failure, check, launch, loadDriver, parseArguments, runCase, serve, sleep, waitFor, waitForTest,
         waitWhileRunning, watchConsole } from './harness.mjs';
import { shownAtPixelCentres } from './shown.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const COLOUR = [0x000000, 0x55ffff, 0xff55ff, 0xffffff];
const GREY = [0x000000, 0xcccccc, 0x888888, 0xffffff];
const samplesAt = (ticks32) => Math.floor((ticks32 * 7500) / 91);

const options = parseArguments(true);
const puppeteer = await loadDriver(options);

const work = mkdtempSync(join(tmpdir(), 'quorevan-web-'));

// --- the runner's pictures and tones --------------------------------------------------------

function runner(script, extra) {
  const path = join(work, 'script-' + Math.random().toString(36).slice(2));
  writeFileSync(path, script);
  execFileSync(options.replay, [...extra, path], { stdio: ['ignore', 'ignore', 'pipe'] });
}

function runnerSnapshot(script, when) {
  const out = join(work, `snap-${when}.pgm`);
  runner(script, ['--snap', `${when}:${out}`]);
  const data = readFileSync(out);
  // "P5\n320 200\n3\n" and then a byte a pixel.
  const header = 'P5\n320 200\n3\n';
  check(data.subarray(0, header.length).toString('latin1') === header, 'unexpected PGM header');
  return Array.from(data.subarray(header.length));
}

function runnerSound(script) {
  const out = join(work, 'sound');
  runner(script, ['--sound', out]);
  return readFileSync(out, 'utf8').trim().split('\n');
}

// --- the page -------------------------------------------------------------------------------

// Files a case serves beside the page, by path.
const extraFiles = new Map();

// The screens tried: a desktop window, and phones and tablets both ways up, with touch.
const desktop = { width: 800, height: 600, ratio: 1, touch: false };
const phones = [
  { width: 360, height: 640, ratio: 3 }, { width: 390, height: 844, ratio: 3 }, { width: 412, height: 915, ratio: 2.625 },
  { width: 768, height: 1024, ratio: 2 }, { width: 640, height: 360, ratio: 3 }, { width: 844, height: 390, ratio: 3 },
  { width: 915, height: 412, ratio: 2.625 }, { width: 1024, height: 768, ratio: 2 },
].map((s) => ({ ...s, touch: true }));
const viewport = (s) => ({ width: s.width, height: s.height, deviceScaleFactor: s.ratio, isMobile: s.touch,
                           hasTouch: s.touch });
const named = (s) => `${s.width}×${s.height} at ${s.ratio}${s.touch ? ' with touch' : ''}`;

// `prepare` runs in the page before any of its own scripts, on every load.
async function openPage(query = '?test', screen = desktop, prepare = null) {
  const site = { folder: normalize(options.web), down: false };
  const server = await serve(site, { files: extraFiles });
  const browser = await launch(puppeteer, { profile: join(work, 'profile'), window: screen,
                                            viewport: viewport(screen) });
  const page = await browser.newPage();
  if (prepare !== null) await page.evaluateOnNewDocument(prepare);
  const { errors } = watchConsole(page);
  const base = `http://127.0.0.1:${server.address().port}/`;
  await page.goto(base + 'index.html' + query);
  await waitForTest(page);
  const close = async () => {
    await browser.close();
    server.closeAllConnections();
    server.close();
  };
  return { page, errors, close, base, site, browser };
}

// A tap on the start overlay, where its words are, once that is what lies there.
async function tapToStart(page) {
  const at = await page.evaluate(() => {
    const r = document.getElementById('words').getBoundingClientRect();
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    return { x, y, found: document.getElementById('overlay').contains(document.elementFromPoint(x, y)) };
  });
  check(at.found, 'the start overlay is not what lies under its words');
  await page.touchscreen.tap(at.x, at.y);
  await waitFor(page, 'the run to start', () => quorevanTest.running());
}

async function startGame(page) {
  await page.keyboard.press('Enter');
  await waitFor(page, 'the run to start', () => quorevanTest.running());
}

function comparePictures(name, got, want) {
  check(got.length === want.length, `${name}: ${got.length} pixels, not ${want.length}`);
  let wrong = 0;
  let first = -1;
  for (let i = 0; i < want.length; ++i) {
    if (got[i] !== want[i]) {
      ++wrong;
      if (first < 0) first = i;
    }
  }
  check(wrong === 0, `${name}: ${wrong} pixels differ, the first at (${first % 320}, ${Math.floor(first / 320)}):` +
                     ` ${got[first]?.toString(16)} for ${want[first]?.toString(16)}`);
}

// The game's own screen and what the page shows, both against the runner's picture.
async function checkPicture(page, name, want, colours) {
  const screen = await page.evaluate(() => quorevanTest.screen());
  comparePictures(name + ' (screen)', screen, want);
  comparePictures(name + ' (shown)', await shownAtPixelCentres(page), want.map((c) => colours[c]));
}

function checkNoErrors(errors) {
  check(errors.length === 0, 'console errors: ' + errors.join(' | '));
}

// --- the cases ------------------------------------------------------------------------------

const cases = {
  // After the start gesture: the title and its tones, then the colour question, exactly.
  async question() {
    const { page, errors, close } = await openPage();
    try {
      const overlay = await page.$eval('#overlay', (e) => getComputedStyle(e).display);
      check(overlay !== 'none', 'no start overlay before the gesture');
      await startGame(page);
      const want = runnerSnapshot('', 'end');
      await waitFor(page, 'the colour question', (w) => {
        const s = quorevanTest.screen();
        return s !== null && s.every((c, i) => c === w[i]);
      }, want, 15000);
      await sleep(200);  // let the last picture reach the canvas
      await checkPicture(page, 'colour question', want, COLOUR);
      checkNoErrors(errors);
    } finally {
      await close();
    }
  },

  // Keys typed at known frames give the runner's play-field of the same frame; the browser acts
  // on none of them.
  async play() {
    const { page, errors, close } = await openPage();
    try {
      await page.evaluate(() => {
        window.notPrevented = [];
        window.padsAsked = 0;
        const getGamepads = navigator.getGamepads.bind(navigator);
        navigator.getGamepads = () => {
          ++window.padsAsked;
          return getGamepads();
        };
        window.addEventListener('keydown', (e) => { if (!e.defaultPrevented) notPrevented.push(e.key); });
        quorevanTest.holdAfter(10);
      });
      await startGame(page);
      await page.keyboard.type('y');
      await page.keyboard.type('g');
      await waitFor(page, 'frame 10', () => quorevanTest.holding(), undefined, 30000);
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      await page.evaluate(() => { quorevanTest.holdAfter(30); quorevanTest.release(); });
      await waitFor(page, 'frame 30', () => quorevanTest.holding());
      await sleep(100);
      const script = 'keys y\nkeys g\nat 11 up right right\n';
      await checkPicture(page, 'frame 30', runnerSnapshot(script, 30), COLOUR);
      // Keys the browser would act on: space, the arrows, Backspace, F-keys.
      await page.evaluate(() => quorevanTest.holdAfter(40));
      // F1 opens the port's help over the game, Escape closes it again.
      for (const key of ['Space', 'ArrowDown', 'ArrowLeft', 'PageDown', 'Backspace', 'F5', 'F1', 'Escape', 'Tab', 'Slash']) {
        await page.keyboard.press(key);
      }
      await page.evaluate(() => quorevanTest.release());
      await waitFor(page, 'frame 40', () => quorevanTest.holding());
      const state = await page.evaluate(() => ({ x: scrollX, y: scrollY, prevented: notPrevented,
                                                 url: location.href }));
      check(state.x === 0 && state.y === 0, `the page scrolled to ${state.x}, ${state.y}`);
      check(state.prevented.length === 0, 'the browser was left keys: ' + state.prevented.join(' '));
      check(state.url.endsWith('?test'), 'the page went to ' + state.url);
      // With no pad come, the browser is not set polling for one in play.
      const pads = await page.evaluate(() => ({ listening: quorevanTest.padListening(), asked: window.padsAsked }));
      check(!pads.listening && pads.asked === 0, `no pad, yet the page looks for one in play (${JSON.stringify(pads)})`);
      checkNoErrors(errors);
    } finally {
      await close();
    }
  },

  // The grey answer: the instruction page and the play-field in greys.
  async grey() {
    const { page, errors, close } = await openPage();
    try {
      await page.evaluate(() => quorevanTest.holdAfter(5));
      await startGame(page);
      await page.keyboard.type('n');
      await page.keyboard.type('g');
      await waitFor(page, 'frame 5', () => quorevanTest.holding(), undefined, 30000);
      await sleep(100);
      await checkPicture(page, 'grey frame 5', runnerSnapshot('keys n\nkeys g\n', 5), GREY);
      checkNoErrors(errors);
    } finally {
      await close();
    }
  },

  // The title burst as the page rendered it, sample for sample the desktop's signal of the same
  // tones at the same volume and speaker; the tones themselves the runner's.
  async sound(query = '?test', sound = { volume: 70, speaker: 'clean' }, settings = '') {
    const { page, errors, close } = await openPage(query);
    try {
      if (settings !== '') {
        await page.evaluate((s) => localStorage.setItem('quorevan.settings', s), settings);
        await page.reload();
        await waitForTest(page);
      }
      await startGame(page);
      check(await page.evaluate(() => quorevanTest.audioRunning()), 'the audio device is not running');
      await waitFor(page, 'the 100 title tones and their end', () => {
        const tones = quorevanTest.tones().trim().split('\n');
        if (tones.length < 100) return false;
        const last = tones[99].split(' ').map(Number);
        const end = Math.floor(((last[0] + last[2]) * 7500) / 91);
        return quorevanTest.samples().length > end + 4800;
      }, undefined, 30000);  // the burst lasts under 3 s: the rest is room for a busy machine
      const tones = (await page.evaluate(() => quorevanTest.tones())).trim().split('\n');
      const samples = await page.evaluate(() => quorevanTest.samples());
      const want = runnerSound('');
      check(tones.length === want.length, `${tones.length} tones, the runner ${want.length}`);
      const start = Number(tones[0].split(' ')[0]);
      let next = start;
      for (let i = 0; i < want.length; ++i) {
        const [t, f, d] = tones[i].split(' ').map(Number);
        const [wf, wd] = want[i].split(' ').map(Number);
        // The title's tones wait for each other: each starts where the one before ended.
        check(f === wf && d === wd && t === next, `tone ${i + 1}: ${t} ${f} ${d}, the runner ${want[i]} at ${next}`);
        next = t + d;
      }
      // The title's tones follow each other without a gap: 100 tones of half a tick.
      const last = tones[99].split(' ').map(Number);
      // 1600 ticks: 131868 or 131869 samples by where the burst starts, the sample clock rounding down.
      const burstEnd = last[0] + last[2];
      check(burstEnd - start === 1600, `the title burst lasts ${burstEnd - start} ticks, not 1600`);
      const rendered = execFileSync(options.render, [String(samples.length), String(sound.volume), sound.speaker],
                                    { input: tones.join('\n') + '\n' });
      const desktop = new Int16Array(rendered.buffer, rendered.byteOffset, rendered.length / 2);
      let wrong = 0;
      let first = -1;
      for (let i = 0; i < samples.length; ++i) {
        if (samples[i] !== desktop[i]) {
          ++wrong;
          if (first < 0) first = i;
        }
      }
      check(wrong === 0, `${wrong} of ${samples.length} samples differ from the desktop's, the first at ${first}`);
      const burst = samples.slice(samplesAt(start), samplesAt(burstEnd));
      if (sound.speaker === 'clean') {
        // The level the volume gives on the desktop: the square of its fraction of 6000.
        const level = 6000 * (sound.volume / 100) ** 2;
        const loud = burst.filter((s) => Math.abs(s) > 0.5 * level).length;
        const over = burst.filter((s) => Math.abs(s) > 1.5 * level).length;
        check(loud > 100000 && over < 1000, `the title burst is not at its level (${loud} loud, ${over} too loud)`);
      } else {
        // The cone is heard: the same tones through the clean speaker are another signal.
        const clean = execFileSync(options.render, [String(samples.length), String(sound.volume), 'clean'],
                                   { input: tones.join('\n') + '\n' });
        const plain = new Int16Array(clean.buffer, clean.byteOffset, clean.length / 2);
        let apart = 0;
        for (let i = 0; i < samples.length; ++i) apart += Math.abs(samples[i] - plain[i]) > 500 ? 1 : 0;
        check(apart > 10000, `the cone speaker sounds like the clean one (${apart} samples apart)`);
      }
      checkNoErrors(errors);
      return samples;
    } finally {
      await close();
    }
  },
};

// The same through the older ScriptProcessor, for pages where no AudioWorklet may run.
cases['sound-script'] = () => cases.sound('?test&audio=script');

// The kept volume and speaker reach the rendered samples as on the desktop: a quieter setting,
// the cone's filter.
cases.volume = () => cases.sound('?test', { volume: 35, speaker: 'clean' }, 'volume = 35\n');
cases['pc-speaker'] = () => cases.sound('?test', { volume: 100, speaker: 'pc' }, 'volume = 100\nspeaker = pc\n');

// A silent speaker lets the device rest, the clock running on by real time; the next tone wakes
// it and plays on time.
cases.rest = async () => {
  const { page, errors, close } = await openPage();
  try {
    await startGame(page);
    const begun = await page.evaluate(() => performance.now());
    // The colour question waits in silence: after a second the device rests.
    await waitFor(page, 'the device to rest', () => quorevanTest.resting(), undefined, 20000);
    await waitFor(page, 'the context to be suspended', () => !quorevanTest.audioRunning(), undefined, 5000);
    await sleep(1500);
    await page.keyboard.type('y');  // the game begins with its tones: the first wakes it
    await page.keyboard.type('g');
    await waitFor(page, 'the device to wake', () => !quorevanTest.resting() && quorevanTest.audioRunning(),
                  undefined, 10000);
    await waitFor(page, 'frame 10', () => quorevanTest.frames() >= 10, undefined, 10000);
    const after = await page.evaluate(() => ({ clock: quorevanTest.clock(), at: performance.now(),
                                               tones: quorevanTest.tones(), samples: quorevanTest.samples() }));
    // The clock kept to real time while the device rested: 582.4 units a second since the run
    // began (a stalled clock would lag by the rest, a second and a half).
    const wanted = ((after.at - begun) / 1000) * 582.4;
    check(Math.abs(after.clock - wanted) < 0.15 * wanted + 150,
          `the clock reads ${after.clock} after ${Math.round(after.at - begun)} ms, not about ${Math.round(wanted)}`);
    // The rest was silence: the samples on either side of it are the desktop's, on one timeline.
    const rendered = execFileSync(options.render, [String(after.samples.length), '70', 'clean'], { input: after.tones });
    const desktop = new Int16Array(rendered.buffer, rendered.byteOffset, rendered.length / 2);
    let wrong = 0;
    for (let i = 0; i < after.samples.length; ++i) wrong += after.samples[i] !== desktop[i] ? 1 : 0;
    check(wrong === 0, `${wrong} of ${after.samples.length} samples differ from the desktop's`);
    // The game's first tone after the title is the one that woke the device.
    const wake = samplesAt(Number(after.tones.trim().split('\n')[100].split(' ')[0]));
    const woken = after.samples.slice(wake, wake + 4800).filter((s) => Math.abs(s) > 1000).length;
    check(woken > 500, `the woken device plays nothing (${woken} loud samples)`);
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// A hidden tab stops the game with its clocks and its pace; back in view it goes on from there.
cases.suspend = async () => {
  const { page, errors, close } = await openPage();
  try {
    await page.evaluate(() => quorevanTest.holdAfter(5));
    await startGame(page);
    await page.keyboard.type('y');
    await page.keyboard.type('g');
    await waitFor(page, 'frame 5', () => quorevanTest.holding(), undefined, 30000);
    await page.evaluate(() => quorevanTest.release());
    await waitFor(page, 'frame 15', () => quorevanTest.frames() >= 15);
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    await sleep(300);  // a frame or a sleep already begun ends
    const before = await page.evaluate(() => ({ frames: quorevanTest.frames(), clock: quorevanTest.clock(),
                                                samples: quorevanTest.samples().length }));
    await sleep(2000);
    const hidden = await page.evaluate(() => ({ frames: quorevanTest.frames(), clock: quorevanTest.clock(),
                                                samples: quorevanTest.samples().length }));
    check(hidden.frames === before.frames, `frames ran while hidden: ${before.frames} to ${hidden.frames}`);
    check(hidden.clock === before.clock, `the sound clock ran while hidden: ${before.clock} to ${hidden.clock}`);
    check(hidden.samples === before.samples, 'samples were rendered while hidden');
    await setHidden(false);
    const target = hidden.frames + 10;
    await waitFor(page, 'ten more frames', (t) => quorevanTest.frames() >= t, target);
    const after = await page.evaluate(() => ({ frames: quorevanTest.frames(), clock: quorevanTest.clock() }));
    // Ten frames are half a second of play (about 291 sound-clock units); the two seconds hidden
    // (1165 units) must not show.
    check(after.clock - hidden.clock < 600, `the sound clock jumped by ${after.clock - hidden.clock} on return`);
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// The sound setting lives in the page's local storage and holds on the next visit.
cases.settings = async () => {
  const { page, errors, close } = await openPage();
  try {
    check((await page.$eval('#sound', (b) => b.textContent)) === 'sound on', 'sound is not on at first');
    // Another tab wrote meanwhile: a choice made here is made to what the storage holds now.
    await page.evaluate(() => localStorage.setItem('quorevan.settings', 'scaling = pixel\n# another tab\n'));
    await page.click('#sound');
    const stored = await page.evaluate(() => localStorage.getItem('quorevan.settings'));
    check(/^mute = yes$/m.test(stored || ''), 'local storage holds ' + JSON.stringify(stored));
    check(/^scaling = pixel$/m.test(stored) && /^# another tab$/m.test(stored),
          'the other tab\'s lines were lost: ' + JSON.stringify(stored));
    await page.reload();
    await waitForTest(page);
    check((await page.$eval('#sound', (b) => b.textContent)) === 'sound off', 'the setting was not kept');
    await startGame(page);
    check((await page.evaluate(() => quorevanTest.gain())) === 0, 'sound off still plays');
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// A session recorded in the page replays in the runner to the same picture.
cases.recording = async () => {
  const { page, errors, close } = await openPage();
  try {
    await page.evaluate(() => quorevanTest.holdAfter(12));
    await startGame(page);
    await page.keyboard.type('q');  // beeps: the question wants Y or N
    await page.keyboard.type('y');
    await page.keyboard.type('g');
    await waitFor(page, 'frame 12', () => quorevanTest.holding(), undefined, 30000);
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('6');
    await page.evaluate(() => { quorevanTest.holdAfter(40); quorevanTest.release(); });
    await waitFor(page, 'frame 40', () => quorevanTest.holding());
    await page.keyboard.press(' ');
    await page.keyboard.type('*');
    await page.evaluate(() => { quorevanTest.holdAfter(0); quorevanTest.release(); });
    await waitFor(page, 'the game-over screen', () => quorevanTest.pad() === 'Return X');
    await sleep(500);
    const script = await page.evaluate(() => quorevanTest.recording());
    check(/^# recorded by/.test(script), 'the recording has no heading: ' + script.slice(0, 80));
    const shown = await page.evaluate(() => quorevanTest.screen());
    comparePictures('the recording replayed', runnerSnapshot(script, 'end'), shown);
    // The button saves the same text.
    const saved = await page.evaluate(() => new Promise((resolve) => {
      const original = URL.createObjectURL;
      URL.createObjectURL = (blob) => {
        URL.createObjectURL = original;
        blob.text().then(resolve);
        return original(blob);
      };
      document.getElementById('save').click();
    }));
    check(saved === script, 'the saved recording differs from the session\'s');
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// `?play=URL` watches a script, then hands the keys over; a bad one is refused in one line.
cases.watch = async () => {
  const script = 'keys y g\nat 5 up up 6\nat 20 space\n';
  extraFiles.set('/demo.script', script);
  extraFiles.set('/bad.script', 'keys y\nat x up\n');
  let opened = await openPage('?test&play=bad.script');
  try {
    await waitFor(opened.page, 'the refusal', () => document.getElementById('detail').textContent.includes('line 2'));
  } finally {
    await opened.close();
  }
  opened = await openPage('?test&play=demo.script');
  const { page, errors, close } = opened;
  try {
    await waitFor(page, 'the offer to watch', () => document.getElementById('message').textContent.includes('watch'));
    await page.evaluate(() => quorevanTest.holdAfter(30));
    await startGame(page);
    check(await page.evaluate(() => quorevanTest.watching()), 'not watching');
    await waitWhileRunning(page, 'frame 30', () => quorevanTest.holding());
    await sleep(100);
    await checkPicture(page, 'watched frame 30', runnerSnapshot(script, 30), COLOUR);
    await page.evaluate(() => { quorevanTest.holdAfter(0); quorevanTest.release(); });
    // The script is spent: the keys are the player's.
    await waitWhileRunning(page, 'the keys handed over', () => !quorevanTest.watching());
    const before = await page.evaluate(() => quorevanTest.frames());
    await page.keyboard.type('*');
    await waitWhileRunning(page, 'the game-over screen', () => quorevanTest.pad() === 'Return X');
    check((await page.evaluate(() => quorevanTest.frames())) >= before, 'frames went back');
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// A held key repeats at the PC's pace, not the browser's: the browser's repeats are left out.
cases.repeat = async () => {
  const { page, errors, close } = await openPage();
  try {
    await startGame(page);
    const beeps = () => page.evaluate(() => quorevanTest.tones().trim().split('\n')
      .filter((line) => line.split(' ')[1] === '800').length);
    await waitFor(page, 'the colour question', () => quorevanTest.pad() === 'Y N');
    await waitFor(page, 'the title tones', () => quorevanTest.tones().trim().split('\n').length >= 100);
    await page.keyboard.down('q');
    for (let i = 0; i < 5; ++i) await page.keyboard.down('q');  // the browser's repeats
    await page.keyboard.up('q');
    await waitFor(page, 'one beep', () => quorevanTest.tones().includes(' 800 '));
    await sleep(800);  // past the PC's repeat delay
    check((await beeps()) === 1, `a short press gave ${await beeps()} beeps`);
    await page.keyboard.down('q');
    await waitFor(page, 'repeated beeps', () => quorevanTest.tones().trim().split('\n')
      .filter((line) => line.split(' ')[1] === '800').length >= 4);
    await page.keyboard.up('q');
    await sleep(200);
    const released = await beeps();
    await sleep(800);
    // Beeps typed ahead still sound one after another, but no key comes after the release.
    const typed = await page.evaluate(() => quorevanTest.keysTyped());
    await sleep(300);
    check((await page.evaluate(() => quorevanTest.keysTyped())) === typed, 'keys still come after the release');
    check(released >= 4, 'fewer beeps than before the release');
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// A gamepad through the browser's Gamepad API, with the desktop's mapping: A answers Y, any
// button leaves the instruction page, Back ends the game.
cases.gamepad = async () => {
  const { page, errors, close } = await openPage();
  try {
    await page.evaluate(() => {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
      window.fakePad = { index: 0, connected: true, mapping: 'standard', buttons, axes: [0, 0, 0, 0] };
      navigator.getGamepads = () => [window.fakePad];
    });
    await startGame(page);
    await page.evaluate(() => window.dispatchEvent(Object.assign(new Event('gamepadconnected'),
                                                                 { gamepad: window.fakePad })));
    const press = async (i) => {
      await page.evaluate((b) => { fakePad.buttons[b].pressed = true; }, i);
      await sleep(150);
      await page.evaluate((b) => { fakePad.buttons[b].pressed = false; }, i);
      await sleep(150);
    };
    await waitFor(page, 'the colour question', () => quorevanTest.pad() === 'Y N');
    await press(0);  // A
    await waitFor(page, 'the instruction page', () => quorevanTest.pad() === 'any key');
    await press(3);  // Y
    await waitFor(page, 'play', () => quorevanTest.frames() > 5);
    await press(8);  // Back
    await waitFor(page, 'the game-over screen', () => quorevanTest.pad() === 'Return X');
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// The pad reaches the port's menu: Guide opens it, the D-pad moves in it, B goes back; Start held
// for a second opens it too.
cases['gamepad-menu'] = async () => {
  const { page, errors, close } = await openPage();
  try {
    await page.evaluate(() => {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
      window.fakePad = { index: 0, connected: true, mapping: 'standard', buttons, axes: [0, 0, 0, 0] };
      navigator.getGamepads = () => [window.fakePad];
    });
    await startGame(page);
    await page.evaluate(() => window.dispatchEvent(Object.assign(new Event('gamepadconnected'),
                                                                 { gamepad: window.fakePad })));
    const hold = (b, down) => page.evaluate((i, d) => { fakePad.buttons[i].pressed = d; }, b, down);
    const press = async (b) => {
      await hold(b, true);
      await sleep(150);
      await hold(b, false);
      await sleep(150);
    };
    await waitFor(page, 'the colour question', () => quorevanTest.pad() === 'Y N');
    await press(0);  // A
    await waitFor(page, 'the instruction page', () => quorevanTest.pad() === 'any key');
    await press(3);  // Y leaves it
    await waitFor(page, 'play', () => quorevanTest.frames() > 5);
    await press(16);  // Guide
    await waitFor(page, 'the menu', () => quorevanTest.menuPage() === 'main');
    await press(13);  // down
    await waitFor(page, 'the menu moved', () => quorevanTest.menuItem() === 'VOLUME');
    await press(15);  // right
    await waitFor(page, 'the volume kept', () => Object.keys(localStorage).some(
      (k) => /\nvolume = 75\n/.test('\n' + localStorage.getItem(k) + '\n')));
    await press(1);  // B
    await waitFor(page, 'the menu closed', () => quorevanTest.menuPage() === '');
    // Start held: the menu, and no pause of the game's.
    await hold(9, true);
    await waitFor(page, 'the menu from Start held', () => quorevanTest.menuPage() === 'main', undefined, 5000);
    await hold(9, false);
    await sleep(300);
    check(await page.evaluate(() => quorevanTest.menuPage()) === 'main', 'letting go of Start closed the menu');
    await press(1);
    await waitFor(page, 'the menu closed again', () => quorevanTest.menuPage() === '');
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// --- the touch screen -----------------------------------------------------------------------

const padScreens = { 1: 'colour question', 2: 'instruction page', 3: 'play', 4: 'game-over screen' };

// Where each key, tool and box is and what a tap at its centre lands on, as the page has them
// now: every way one lies off the screen, over the picture or another, or under something else.
async function layoutFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    const width = innerWidth;
    const height = innerHeight;
    const inside = (r) => r.left >= -0.01 && r.top >= -0.01 && r.right <= width + 0.01 && r.bottom <= height + 0.01;
    const overlap = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 &&
                              Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;
    const describe = (e) => (e === null ? 'nothing' : e.id ? '#' + e.id : `${e.tagName} "${e.textContent.slice(0, 12)}"`);
    const landsOn = (r, element, name) => {
      const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      if (hit !== element) faults.push(`a tap at the centre of ${name} lands on ${describe(hit)}`);
    };
    const size = (r) => `${Math.round(r.right - r.left)}×${Math.round(r.bottom - r.top)}`;
    const picture = quorevanTest.pictureOnPage();
    const device = quorevanTest.picture();
    if (!inside(picture)) faults.push('the picture runs off the screen');
    if (device.width < 320 || device.height < 200) faults.push(`the picture is only ${device.width}×${device.height}`);
    const buttons = [...document.querySelectorAll('#pad button')];
    const keys = quorevanTest.keys();
    keys.forEach((k, i) => {
      const name = `the key ${k.label}`;
      if (!inside(k)) faults.push(`${name} runs off the screen`);
      if (k.right - k.left < 44 || k.bottom - k.top < 44) faults.push(`${name} is only ${size(k)}`);
      if (overlap(k, picture)) faults.push(`${name} lies over the picture`);
      for (const other of keys.slice(i + 1)) if (overlap(k, other)) faults.push(`${name} and ${other.label} overlap`);
      landsOn(k, buttons[i], name);
    });
    quorevanTest.boxes().forEach((b, i) => {
      if (b.right - b.left <= 0 || b.bottom - b.top <= 0) return;
      const name = `the tools' box ${i + 1}`;
      if (!inside(b)) faults.push(`${name} runs off the screen`);
      if (overlap(b, picture)) faults.push(`${name} lies over the picture`);
      for (const k of keys) if (overlap(b, k)) faults.push(`${name} lies over the key ${k.label}`);
    });
    if (quorevanTest.toolsShown()) {
      for (const t of quorevanTest.tools()) {
        const name = `the tool #${t.id}`;
        if (!inside(t)) faults.push(`${name} runs off the screen`);
        if (document.body.classList.contains('touch') && t.bottom - t.top < 44) faults.push(`${name} is only ${size(t)}`);
        landsOn(t, document.getElementById(t.id), name);
      }
    }
    return faults;
  });
}

// In play: a cross of arrows on one side, a larger fire key on the other, pause and end smaller.
function padFaults(keys) {
  const faults = [];
  const key = Object.fromEntries(keys.map((k) => [k.label, { ...k, x: (k.left + k.right) / 2, y: (k.top + k.bottom) / 2,
                                                             area: (k.right - k.left) * (k.bottom - k.top) }]));
  const { '↑': up, '←': left, '→': right, '↓': down, fire, pause, end } = key;
  if (!(Math.abs(up.x - down.x) < 1 && Math.abs(left.y - right.y) < 1 && up.bottom <= left.top &&
        down.top >= left.bottom && left.right <= up.left && right.left >= up.right)) {
    faults.push('the arrows are no cross');
  }
  const crossLeft = left.left;
  const crossRight = right.right;
  if (!(fire.left >= crossRight || fire.right <= crossLeft)) faults.push('fire is not on the other side of the cross');
  for (const arrow of [up, left, right, down]) if (fire.area < 1.5 * arrow.area) faults.push('fire is not larger');
  for (const other of [pause, end]) if (other.area >= fire.area) faults.push(`${other.label} is as large as fire`);
  return faults;
}

async function resized(page, screen) {
  await page.setViewport(viewport(screen));
  await waitFor(page, `the page at ${named(screen)}`, (s) => innerWidth === s.width && innerHeight === s.height &&
                quorevanTest.picture() !== null, screen);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// A tap at the centre of the key with that label, after checking that the tap lands on it.
async function tapKey(page, label, holdMs = 0) {
  const at = await page.evaluate((l) => {
    const button = [...document.querySelectorAll('#pad button')].find((b) => b.textContent === l);
    if (button === undefined) return null;
    const r = button.getBoundingClientRect();
    const x = (r.left + r.right) / 2;
    const y = (r.top + r.bottom) / 2;
    return { x, y, lands: document.elementFromPoint(x, y) === button };
  }, label);
  check(at !== null, `no ${label} on the pad (${await page.evaluate(() => quorevanTest.pad())})`);
  check(at.lands, `a tap at the centre of ${label} lands elsewhere`);
  if (holdMs === 0) {
    await page.touchscreen.tap(at.x, at.y);
  } else {
    await page.touchscreen.touchStart(at.x, at.y);
    await sleep(holdMs);
    await page.touchscreen.touchEnd();
  }
}

// A key that asks first: the first tap types nothing and says so over the picture; the second does it.
async function tapTwice(page, label) {
  const typed = await page.evaluate(() => quorevanTest.keysTyped());
  await tapKey(page, label);
  await waitFor(page, `the question of ${label}`, (l) => quorevanTest.notice().includes(`tap ${l} again`), label);
  check((await page.evaluate(() => quorevanTest.keysTyped())) === typed, `one tap of ${label} typed it`);
  await tapKey(page, label);
}

async function waitPad(page, want) {
  try {
    await waitFor(page, `the pad's "${want}"`, (w) => quorevanTest.pad() === w, want);
  } catch (e) {
    throw new Failure(`${e.message} (it shows "${await page.evaluate(() => quorevanTest.pad())}")`);
  }
}

// Every phone and tablet size both ways up: each screen's keys on the screen, at least 44 px,
// apart, off the picture, and a tap at a key's centre lands on it; the tools likewise, and
// faded they take no tap: one there only brings them back.
cases['touch-layout'] = async () => {
  const { page, errors, close } = await openPage('?test', phones[0]);
  try {
    check(await page.evaluate(() => document.body.classList.contains('touch')), 'a touch screen gets no pad');
    // Before the start the tools keep to an edge: the middle of the screen starts the page.
    for (const screen of phones) {
      await resized(page, screen);
      const middle = await page.evaluate(() => {
        const hit = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
        return document.getElementById('overlay').contains(hit) ? '' : hit.id || hit.tagName;
      });
      check(middle === '', `${named(screen)}: the middle of the screen before the start is ${middle}`);
    }
    await resized(page, phones[0]);
    await tapToStart(page);
    await waitPad(page, 'Y N');
    const sizes = [];
    for (const screen of phones) {
      await resized(page, screen);
      const shown = await page.evaluate(() => quorevanTest.pictureOnPage());
      sizes.push(`${screen.width}×${screen.height}: ${Math.round(shown.right - shown.left)}×` +
                 `${Math.round(shown.bottom - shown.top)}`);
      // The share line comes over the foot of the picture and takes none of its room.
      const before = await page.evaluate(() => quorevanTest.picture());
      await page.evaluate(() => quorevanFame.kept(0, 'a line of the hall of fame'));
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const after = await page.evaluate(() => quorevanTest.picture());
      check(after.width === before.width && after.height === before.height,
            `${named(screen)}: the share line shrank the picture from ${before.width} to ${after.width}`);
      for (const which of [1, 2, 3, 4]) {
        await page.evaluate((n) => quorevanTest.showPad(n), which);
        const faults = await layoutFaults(page);
        if (which === 3) faults.push(...padFaults(await page.evaluate(() => quorevanTest.keys())));
        check(faults.length === 0, `${named(screen)}, the ${padScreens[which]}: ${faults.join('; ')}`);
      }
      await page.evaluate(() => quorevanTest.showPad(1));
      await page.evaluate(() => quorevanTest.fadeTools());
      const sound = await page.evaluate(() => quorevanTest.tools().find((t) => t.id === 'sound'));
      const x = (sound.left + sound.right) / 2;
      const y = (sound.top + sound.bottom) / 2;
      await waitFor(page, `the faded tools to let taps through at ${named(screen)}`,
                    (p) => document.elementFromPoint(p.x, p.y) !== document.getElementById('sound'), { x, y });
      await page.touchscreen.tap(x, y);
      check(await page.evaluate(() => quorevanTest.toolsShown()), `${named(screen)}: a tap does not bring the tools back`);
      check((await page.evaluate(() => document.activeElement.id)) !== 'sound', `${named(screen)}: the tap focused a tool`);
      check((await page.evaluate(() => localStorage.getItem('quorevan.settings') || '')).indexOf('mute') < 0,
            `${named(screen)}: a tap at a faded tool worked it`);
    }
    console.log('the picture, in CSS pixels: ' + sizes.join(', '));
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// A whole session by touch alone: start, the question, the instruction page, play (turned
// sideways halfway), the end, the game-over screen; the runner replays it to the same picture;
// then another round, and X to leave.
cases['touch-game'] = async () => {
  const upright = phones[1];
  const { page, errors, close } = await openPage('?test', upright);
  try {
    await page.evaluate(() => {
      window.keyboardKeys = 0;
      window.addEventListener('keydown', () => { ++window.keyboardKeys; }, true);
    });
    await tapToStart(page);
    await waitPad(page, 'Y N');
    await tapKey(page, 'Y');
    await waitPad(page, 'any key');
    await tapKey(page, 'any key');
    await waitPad(page, '↑ ← → ↓ fire pause end');
    await waitFor(page, 'play', () => quorevanTest.frames() > 5);
    await tapKey(page, '↑');
    await tapKey(page, 'fire');
    await tapKey(page, '→', 700);
    await resized(page, phones[5]);
    await tapKey(page, '↓');
    await tapKey(page, 'fire');
    await tapKey(page, '←', 300);
    await tapTwice(page, 'end');
    await waitPad(page, 'Return X');
    await sleep(500);
    const script = await page.evaluate(() => quorevanTest.recording());
    check(/\bup\b/.test(script) && /\bspace\b/.test(script), 'the recording holds no tapped keys: ' + script);
    comparePictures('the game played by touch, replayed', runnerSnapshot(script, 'end'),
                    await page.evaluate(() => quorevanTest.screen()));
    await tapKey(page, 'Return');
    await waitPad(page, 'Y N');
    await tapKey(page, 'N');
    await waitPad(page, 'any key');
    await tapKey(page, 'any key');
    await waitPad(page, '↑ ← → ↓ fire pause end');
    await tapTwice(page, 'end');
    await waitPad(page, 'Return X');
    await tapTwice(page, 'X');
    await waitFor(page, 'the offer to play again', () => !quorevanTest.running() &&
                  document.getElementById('message').textContent.includes('play again'), undefined, 20000);
    check((await page.evaluate(() => window.keyboardKeys)) === 0, 'keys came from the keyboard');
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// Waits until the run's own time (the schedule every deadline of it is set in, a held key's
// repeat among them) has come `seconds` past `from`, however slowly the browser comes to it.
async function runSeconds(page, from, seconds) {
  await waitFor(page, `${seconds} s of the run's time`, (t) => quorevanTest.runTime() >= t, from + seconds, 60000);
}

// The centre of a key of the pad, after checking that a tap there lands on it.
async function keyCentre(page, label) {
  const at = await page.evaluate((l) => {
    const button = [...document.querySelectorAll('#pad button')].find((b) => b.textContent === l);
    if (button === undefined) return null;
    const r = button.getBoundingClientRect();
    const x = (r.left + r.right) / 2;
    const y = (r.top + r.bottom) / 2;
    return { x, y, lands: document.elementFromPoint(x, y) === button };
  }, label);
  check(at !== null && at.lands, `no ${label} to tap on the pad (${await page.evaluate(() => quorevanTest.pad())})`);
  return at;
}

// The PC's key repeat comes half a second after a key goes down: a finger down and up in less
// is a tap, whose one key is all the game may get.
const repeatDelay = 0.5;
class TooSlow extends Failure {}

// A case of taps, tried again (up to three times, with a fresh page) when the browser was too
// busy to lift a finger within the repeat delay: that was no tap, and proves nothing either way.
async function withTaps(name, run) {
  for (let attempt = 1; ; ++attempt) {
    try {
      return await run();
    } catch (e) {
      if (!(e instanceof TooSlow) || attempt === 3) throw e;
      console.log(`${name}: ${e.message}; once more`);
    }
  }
}

// The run's time a finger was down at most: from before it went down to after it came up.
async function checkTap(page, label, downBefore) {
  const upAfter = await page.evaluate(() => quorevanTest.runTime());
  if (upAfter - downBefore >= repeatDelay - 0.05) {
    throw new TooSlow(`the finger on ${label} was down for up to ${(upAfter - downBefore).toFixed(2)} s`);
  }
  return upAfter;
}

// One tap, one key: a finger down on a key that changes the screen under it, lifted once the pad
// has become the next screen's, types that key once; 3 s of the game's clock later nothing more
// has come and the next screen is still up. Y at the question, "any key" at the instruction
// page (no shot fired in play), Return at the game-over screen.
cases['one-tap'] = () => withTaps('one-tap', async () => {
  const { page, errors, close } = await openPage('?test', phones[1]);
  try {
    await tapToStart(page);
    const steps = [['Y N', 'Y', 'any key'], ['any key', 'any key', '↑ ← → ↓ fire pause end'],
                   ['Return X', 'Return', 'Y N']];
    for (const [before, label, after] of steps) {
      if (before === 'Return X') {
        await tapTwice(page, 'end');
      }
      await waitPad(page, before);
      await waitFor(page, 'the game to wait for a key', () => quorevanTest.awaitingKey());
      const typed = await page.evaluate(() => quorevanTest.keysTyped());
      const at = await keyCentre(page, label);
      await page.evaluate(() => {
        window.padRebuilt = new Promise((resolve) => {
          const seen = new MutationObserver(() => {
            seen.disconnect();
            resolve();
          });
          seen.observe(document.getElementById('pad'), { childList: true });
        });
      });
      const down = await page.evaluate(() => quorevanTest.runTime());
      await page.touchscreen.touchStart(at.x, at.y);
      // Lifted as soon as the pad has been rebuilt under the finger, inside the PC's repeat delay.
      await page.evaluate(() => window.padRebuilt);
      await page.touchscreen.touchEnd();
      const lifted = await checkTap(page, label, down);
      await waitPad(page, after);
      check((await page.evaluate(() => quorevanTest.held())) === '', `${label}: still held after the finger lifted`);
      await runSeconds(page, lifted, 3);
      const now = await page.evaluate(() => ({ typed: quorevanTest.keysTyped(), pad: quorevanTest.pad() }));
      check(now.typed === typed + 1, `one tap of ${label} typed ${now.typed - typed} keys`);
      check(now.pad === after, `3 s after one tap of ${label} the pad is "${now.pad}", not "${after}"`);
    }
    const script = await page.evaluate(() => quorevanTest.recording());
    check(!/^at \d+ .*\bspace\b/m.test(script), 'a shot was fired: ' + script);
    checkNoErrors(errors);
  } finally {
    await close();
  }
});

// A thumb sliding from → to ↑ lets → go and holds ↑ (the page's own record, and the keys the
// game read: one → only, ↑ repeated at the PC's pace); lifted, nothing is held.
cases.slide = () => withTaps('slide', async () => {
  const { page, errors, close } = await openPage('?test', phones[5]);
  try {
    await tapToStart(page);
    await waitPad(page, 'Y N');
    await tapKey(page, 'Y');
    await waitPad(page, 'any key');
    await tapKey(page, 'any key');
    await waitPad(page, '↑ ← → ↓ fire pause end');
    await waitFor(page, 'play', () => quorevanTest.frames() > 5);
    const right = await keyCentre(page, '→');
    const up = await keyCentre(page, '↑');
    const from = await page.evaluate(() => quorevanTest.runTime());
    await page.touchscreen.touchStart(right.x, right.y);
    check((await page.evaluate(() => quorevanTest.held())) === '→', 'the finger on → holds no →');
    for (let i = 1; i <= 4; ++i) {
      await page.touchscreen.touchMove(right.x + ((up.x - right.x) * i) / 4, right.y + ((up.y - right.y) * i) / 4);
    }
    // → is let go on the way, as a tap's finger would be: before its repeat.
    await checkTap(page, '→', from);
    check((await page.evaluate(() => quorevanTest.held())) === '↑', 'the slide left ' +
          (await page.evaluate(() => quorevanTest.held())) + ' held');
    await runSeconds(page, from, 1.5);
    await page.touchscreen.touchEnd();
    check((await page.evaluate(() => quorevanTest.held())) === '', 'a key is held after the finger lifted');
    const lifted = await page.evaluate(() => quorevanTest.runTime());
    await runSeconds(page, lifted, 1);
    const played = (await page.evaluate(() => quorevanTest.recording())).split('\n').filter((l) => l.startsWith('at '))
      .join(' ');
    const count = (name) => (played.match(new RegExp(`\\b${name}\\b`, 'g')) || []).length;
    check(count('right') === 1, `→ was read ${count('right')} times, not once: ${played}`);
    check(count('up') >= 2, `↑ held 1.5 s was read ${count('up')} times: ${played}`);
    checkNoErrors(errors);
  } finally {
    await close();
  }
});

// The game's pixel (x, y) on the page, and whether a tap there lands on the picture.
async function picturePoint(page, x, y) {
  return page.evaluate((p) => {
    const r = document.getElementById('screen').getBoundingClientRect();
    const at = { x: r.left + ((p.x + 0.5) / 320) * r.width, y: r.top + ((p.y + 0.5) / 200) * r.height };
    return { ...at, lands: document.elementFromPoint(at.x, at.y) === document.getElementById('screen') };
  }, { x, y });
}

// A tap on the picture at the centre of a text cell of the menu (rows 1-25, columns 1-40).
async function tapCell(page, row, column) {
  const at = await picturePoint(page, (column - 1) * 8 + 4, (row - 1) * 8 + 4);
  check(at.lands, `a tap at row ${row}, column ${column} of the picture lands elsewhere`);
  await page.touchscreen.tap(at.x, at.y);
}

// The port's menu by touch in play: the menu key opens it and the run stands; HELP's row tapped
// opens help, its closing line goes back; the hall of fame's row opens it; a tap off the panel
// plays on.
cases['menu-touch'] = async () => {
  const { page, errors, close } = await openPage('?test', phones[6]);
  try {
    await tapToStart(page);
    await waitPad(page, 'Y N');
    await tapKey(page, 'Y');
    await waitPad(page, 'any key');
    await tapKey(page, 'any key');
    await waitPad(page, '↑ ← → ↓ fire pause end');
    await waitFor(page, 'play', () => quorevanTest.frames() > 5);
    const typed = await page.evaluate(() => quorevanTest.keysTyped());
    await tapKey(page, 'menu');
    await waitFor(page, 'the menu', () => quorevanTest.menuPage() === 'main');
    // The main page's rows, as the menu draws them: RESUME on row 7, HELP on 14, HALL OF FAME 15.
    await tapCell(page, 14, 20);
    await waitFor(page, 'help', () => quorevanTest.menuPage() === 'help');
    await tapCell(page, 24, 20);
    await waitFor(page, 'the menu again', () => quorevanTest.menuPage() === 'main');
    await tapCell(page, 15, 20);
    await waitFor(page, 'the hall of fame', () => quorevanTest.menuPage() === 'hall');
    await tapCell(page, 24, 20);
    await waitFor(page, 'the menu again', () => quorevanTest.menuPage() === 'main');
    const frames = await page.evaluate(() => quorevanTest.frames());
    await tapCell(page, 2, 2);
    await waitFor(page, 'the menu closed', () => quorevanTest.menuPage() === '');
    await waitFor(page, 'play again', (f) => quorevanTest.frames() > f + 5, frames);
    check((await page.evaluate(() => quorevanTest.keysTyped())) === typed, 'taps in the menu reached the game');
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// While a script plays the pad is the viewer's, with the words to match, at every phone size
// both ways up; hold stands the script still and goes on; take over gives the player the keys.
cases['viewer-pad'] = async () => {
  extraFiles.set('/long.script', 'keys y g\nat 5 up up 6\nat 400 space\n');
  const { page, errors, close } = await openPage('?test&play=long.script', phones[0]);
  try {
    await waitFor(page, 'the offer to watch', () => document.getElementById('message').textContent.includes('watch'));
    const words = await page.evaluate(() => document.getElementById('detail').textContent);
    check(/take over/.test(words) && /hold/.test(words) && /fast/.test(words) && /back 10 s/.test(words) &&
          !/Return|→/.test(words), 'the words do not match the pad: ' + words);
    await tapToStart(page);
    await waitPad(page, 'back 10 s fast hold take over');
    await waitFor(page, 'play', () => quorevanTest.frames() > 10);
    for (const screen of phones) {
      await resized(page, screen);
      const faults = await layoutFaults(page);
      check(faults.length === 0, `${named(screen)}, watching: ${faults.join('; ')}`);
    }
    await tapKey(page, 'hold');
    // A frame under way ends; then a second of the run's own time passes with none.
    await runSeconds(page, await page.evaluate(() => quorevanTest.runTime()), 0.3);
    const held = await page.evaluate(() => quorevanTest.frames());
    const clock = await page.evaluate(() => quorevanTest.clock());
    await runSeconds(page, await page.evaluate(() => quorevanTest.runTime()), 1);
    check((await page.evaluate(() => quorevanTest.frames())) === held, 'the script played on under hold');
    await tapKey(page, 'hold');
    await waitFor(page, 'the script again', (f) => quorevanTest.frames() > f + 5, held);
    check((await page.evaluate(() => quorevanTest.watching())), 'hold ended the watching');
    await tapKey(page, 'take over');
    await waitFor(page, 'the keys handed over', () => !quorevanTest.watching());
    await waitPad(page, '↑ ← → ↓ fire pause end');
    check((await page.evaluate(() => quorevanTest.clock())) >= clock, 'the clock went back');
    await tapTwice(page, 'end');
    await waitPad(page, 'Return X');
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// A tap at the centre of a tool, after checking that the tap lands on it.
async function tapTool(page, id) {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const at = await page.evaluate((i) => {
    const tool = document.getElementById(i);
    const r = tool.getBoundingClientRect();
    const x = (r.left + r.right) / 2;
    const y = (r.top + r.bottom) / 2;
    return { x, y, lands: r.width > 0 && document.elementFromPoint(x, y) === tool };
  }, id);
  check(at.lands, `a tap at the centre of #${id} lands elsewhere`);
  await page.touchscreen.tap(at.x, at.y);
}

// A phone's manners: the screen kept awake while the game runs, let go while the page is hidden
// and when the run ends; the install prompt offered once from the tools; the pad mirrored for
// the left hand, and remembered.
cases.manners = async () => {
  const stubs = () => {
    window.locks = { requested: 0, released: 0 };
    const wakeLock = {
      request: async () => {
        ++window.locks.requested;
        const lock = new EventTarget();
        lock.release = async () => {
          ++window.locks.released;
          lock.dispatchEvent(new Event('release'));
        };
        return lock;
      },
    };
    Object.defineProperty(navigator, 'wakeLock', { configurable: true, value: wakeLock });
    window.orientationLocks = [];
    screen.orientation.lock = async (how) => { window.orientationLocks.push(how); };
    window.prompted = 0;
    // Only the test's offers: the browser's own would prompt for real.
    window.addEventListener('beforeinstallprompt', (event) => {
      if (!event.fromTest) event.stopImmediatePropagation();
    }, true);
    window.offerInstall = () => {
      const offer = new Event('beforeinstallprompt', { cancelable: true });
      offer.fromTest = true;
      offer.prompt = () => { ++window.prompted; };
      offer.userChoice = Promise.resolve({ outcome: 'dismissed' });
      window.dispatchEvent(offer);
    };
  };
  const { page, errors, close } = await openPage('?test', phones[5], stubs);
  const shown = (id) => page.evaluate((i) => getComputedStyle(document.getElementById(i)).display !== 'none', id);
  try {
    check(!(await shown('install')), 'an install tool with nothing to install');
    await page.evaluate(() => window.offerInstall());
    check(await shown('install'), 'the install prompt is not offered');
    await tapTool(page, 'install');
    await waitFor(page, 'the install tool gone', () => getComputedStyle(document.getElementById('install')).display === 'none');
    check((await page.evaluate(() => window.prompted)) === 1, 'the install tool did not prompt');
    await page.evaluate(() => window.offerInstall());
    check(!(await shown('install')), 'the install prompt is offered twice');

    await tapTool(page, 'hand');
    check((await page.evaluate(() => document.getElementById('hand').textContent)) === 'pad: left hand',
          'the pad is not for the left hand');
    await page.reload();
    await waitForTest(page);
    await page.evaluate(() => window.offerInstall());
    check(!(await shown('install')), 'the install prompt is offered again after a reload');
    check((await page.evaluate(() => document.getElementById('hand').textContent)) === 'pad: left hand',
          'the left hand is not remembered');

    check(!(await page.evaluate(() => quorevanTest.wakeLocked())), 'the screen kept awake before the start');
    await tapToStart(page);
    await waitFor(page, 'the screen kept awake', () => quorevanTest.wakeLocked());
    await waitPad(page, 'Y N');
    await tapKey(page, 'Y');
    await waitPad(page, 'any key');
    await tapKey(page, 'any key');
    await waitPad(page, '↑ ← → ↓ fire pause end');
    for (const screen of [phones[5], phones[1]]) {
      await resized(page, screen);
      const keys = Object.fromEntries((await page.evaluate(() => quorevanTest.keys())).map((k) => [k.label, k]));
      check(keys.fire.right <= keys['←'].left, `${named(screen)}: fire is not left of the arrows for the left hand`);
      const faults = await layoutFaults(page);
      check(faults.length === 0, `${named(screen)}, left-handed: ${faults.join('; ')}`);
    }

    // Fullscreen from the tools keeps the way the phone is held.
    await page.touchscreen.tap(5, 5);  // the tools back
    await tapTool(page, 'full');
    await waitFor(page, 'fullscreen', () => document.fullscreenElement !== null);
    await waitFor(page, 'the orientation locked', () => window.orientationLocks.length === 1);
    check((await page.evaluate(() => window.orientationLocks[0])) === 'portrait',
          'upright, fullscreen locks ' + (await page.evaluate(() => window.orientationLocks[0])));
    await page.evaluate(() => document.exitFullscreen());

    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    await waitFor(page, 'the lock let go while hidden', () => !quorevanTest.wakeLocked() && window.locks.released === 1);
    await setHidden(false);
    await waitFor(page, 'the lock again', () => quorevanTest.wakeLocked() && window.locks.requested === 2);
    // QUIT in the menu, by touch: the run ends and so does the lock.
    await tapKey(page, 'menu');
    await waitFor(page, 'the menu', () => quorevanTest.menuPage() === 'main');
    await tapCell(page, 16, 20);
    await waitFor(page, 'the run to end', () => !quorevanTest.running(), undefined, 20000);
    await waitFor(page, 'the lock let go at the end', () => !quorevanTest.wakeLocked() && window.locks.released === 2);
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// Every source pixel's centre shows its colour on the screen at each size and pixel ratio, with
// and without touch.
cases.picture = async () => {
  const want = runnerSnapshot('', 'end');
  const groups = [
    [desktop, { width: 1067, height: 800, ratio: 1 }, { width: 1067, height: 800, ratio: 2 },
     { width: 1280, height: 720, ratio: 1.25 }, { width: 700, height: 500, ratio: 1.5 }].map((s) => ({ touch: false, ...s })),
    phones,
  ];
  for (const group of groups) {
    const { page, errors, close } = await openPage('?test', group[0]);
    try {
      if (group[0].touch) {
        await tapToStart(page);
      } else {
        await startGame(page);
      }
      await waitFor(page, 'the colour question', (w) => {
        const s = quorevanTest.screen();
        return s !== null && s.every((c, i) => c === w[i]);
      }, want, 15000);
      for (const screen of group) {
        await resized(page, screen);
        await checkPicture(page, `the colour question at ${named(screen)}`, want, COLOUR);
      }
      checkNoErrors(errors);
    } finally {
      await close();
    }
  }
};

// --- offline --------------------------------------------------------------------------------

// After the first visit the page plays with no network, opened as the installed app opens it;
// a new build then takes over cleanly: its own files, the old build's cache gone.
cases.offline = async () => {
  const { page, errors, close, base, site } = await openPage();
  try {
    await waitFor(page, 'the service worker', () => navigator.serviceWorker.controller !== null, undefined, 30000);
    const kept = await page.evaluate(() => caches.keys());
    check(kept.length === 1 && kept[0].startsWith('quorevan-'), 'the caches are ' + kept.join(', '));
    site.down = true;
    await page.setOfflineMode(true);
    const manifest = JSON.parse(readFileSync(join(options.web, 'manifest.webmanifest'), 'utf8'));
    await page.goto(new URL(manifest.start_url, base).href + '?test');
    await waitForTest(page);
    await startGame(page);
    const want = runnerSnapshot('', 'end');
    await waitFor(page, 'the colour question offline', (w) => {
      const s = quorevanTest.screen();
      return s !== null && s.every((c, i) => c === w[i]);
    }, want, 15000);
    await checkPicture(page, 'the colour question offline', want, COLOUR);

    const next = join(work, 'next');
    cpSync(options.web, next, { recursive: true });
    const index = readFileSync(join(next, 'index.html'), 'utf8');
    writeFileSync(join(next, 'index.html'), index.replace('<head>', '<head>\n<meta name="test-build" content="next">'));
    const worker = readFileSync(join(next, 'sw.js'), 'utf8');
    check(/const build = '[0-9a-f]{16}';/.test(worker), 'the worker names no build');
    writeFileSync(join(next, 'sw.js'), worker.replace(/const build = '[0-9a-f]+';/, "const build = 'next';"));
    site.folder = next;
    site.down = false;
    await page.setOfflineMode(false);
    await page.reload();
    await waitFor(page, 'the new build', () => document.querySelector('meta[name="test-build"]') !== null &&
                  window.quorevanTest !== undefined, undefined, 30000);
    const left = await page.evaluate(() => caches.keys());
    check(left.length === 1 && left[0] === 'quorevan-next', 'after the new build the caches are ' + left.join(', '));
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// --- away -----------------------------------------------------------------------------------

// Another window taking the keyboard pauses the run as a hidden tab does (no frame, no clock, no
// sample), unless `pause-on-focus-loss = no`; back, it goes on from where it stood.
cases.away = async () => {
  for (const [settings, pauses] of [['', true], ['pause-on-focus-loss = no\n', false]]) {
    const { page, errors, close } = await openPage();
    try {
      if (settings !== '') {
        await page.evaluate((s) => localStorage.setItem('quorevan.settings', s), settings);
        await page.reload();
        await waitForTest(page);
      }
      await page.evaluate(() => quorevanTest.holdAfter(5));
      await startGame(page);
      await page.keyboard.type('y');
      await page.keyboard.type('g');
      await waitWhileRunning(page, 'frame 5', () => quorevanTest.holding());
      await page.evaluate(() => quorevanTest.release());
      await waitWhileRunning(page, 'frame 15', () => quorevanTest.frames() >= 15);
      const now = () => page.evaluate(() => ({ frames: quorevanTest.frames(), clock: quorevanTest.clock(),
                                               samples: quorevanTest.samples().length, title: document.title,
                                               suspended: quorevanTest.suspended(),
                                               audio: quorevanTest.audioRunning() }));
      await page.evaluate(() => window.dispatchEvent(new Event('blur')));
      await sleep(300);  // a frame or a sleep already begun ends
      const before = await now();
      await sleep(1500);
      const during = await now();
      const what = settings === '' ? 'by default' : settings.trim();
      if (pauses) {
        check(during.frames === before.frames && during.clock === before.clock && during.samples === before.samples,
              `${what}: the run went on without the keyboard (${JSON.stringify([before, during])})`);
        check(during.suspended && during.title === 'QUOREVAN (suspended)' && !during.audio,
              `${what}: not suspended: ${JSON.stringify(during)}`);
      } else {
        check(during.frames > before.frames && !during.suspended, `${what}: the run stopped without the keyboard`);
      }
      await page.evaluate(() => window.dispatchEvent(new Event('focus')));
      await waitWhileRunning(page, 'ten more frames', (t) => quorevanTest.frames() >= t, during.frames + 10);
      const after = await now();
      check(!after.suspended && after.title === 'QUOREVAN', `${what}: still suspended with the keyboard back`);
      // Ten frames are half a second of play (about 291 sound-clock units); a pause's 1.8 s
      // (about 1050) must not show.
      if (pauses) check(after.clock - during.clock < 600, `the sound clock jumped by ${after.clock - during.clock}`);
      checkNoErrors(errors);
    } finally {
      await close();
    }
  }
};

// --- the tools ------------------------------------------------------------------------------

// The tools from the keyboard: Alt+M the sound; Alt+T into the tools, Tab round them and out to
// the game, the slider by the arrows, Escape back; none of it typed into the game. At rest they
// fade, take no click, and the mouse brings them back; the away setting is kept.
cases.tools = async () => {
  const { page, errors, close } = await openPage();
  try {
    await startGame(page);
    await waitFor(page, 'the colour question', () => quorevanTest.pad() === 'Y N');
    const typed = () => page.evaluate(() => quorevanTest.keysTyped());
    const focused = () => page.evaluate(() => document.activeElement.id);
    const kept = () => page.evaluate(() => localStorage.getItem('quorevan.settings') || '');
    const alt = async (key) => {
      await page.keyboard.down('Alt');
      await page.keyboard.press(key);
      await page.keyboard.up('Alt');
    };
    const before = await typed();
    await alt('KeyM');
    check((await page.evaluate(() => quorevanTest.gain())) === 0 && /^mute = yes$/m.test(await kept()),
          'Alt+M left the sound on');
    await alt('KeyM');
    check((await page.evaluate(() => quorevanTest.gain())) === 1 && /^mute = no$/m.test(await kept()),
          'Alt+M again left the sound off');
    await alt('KeyT');
    check((await focused()) === 'sound', 'Alt+T focused ' + await focused());
    await page.keyboard.press('Tab');
    check((await focused()) === 'volume', 'Tab went to ' + await focused());
    await page.keyboard.press('ArrowRight');
    check(/^volume = 75$/m.test(await kept()), 'the arrow did not move the volume: ' + await kept());
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    check(/^speaker = pc$/m.test(await kept()) && (await focused()) === 'speaker', 'Return did not press "clean"');
    for (const next of ['away', 'save', 'full', 'screen']) {
      await page.keyboard.press('Tab');
      check((await focused()) === next, `Tab went to ${await focused()}, not ${next}`);
    }
    await alt('KeyT');
    await page.keyboard.press('Escape');
    check((await focused()) === 'screen', 'Escape left the focus on ' + await focused());
    check((await typed()) === before, 'the tools\' keys reached the game');
    await page.keyboard.press('q');
    await waitFor(page, 'the key typed into the game', (n) => quorevanTest.keysTyped() === n + 1, before);

    const sound = await page.evaluate(() => quorevanTest.tools().find((t) => t.id === 'sound'));
    const x = (sound.left + sound.right) / 2;
    const y = (sound.top + sound.bottom) / 2;
    await waitFor(page, 'the tools to fade at rest', () => !quorevanTest.toolsShown(), undefined, 15000);
    await waitFor(page, 'the faded tools to let clicks through',
                  (p) => document.elementFromPoint(p.x, p.y) !== document.getElementById('sound'), { x, y });
    await page.mouse.move(x, y);
    check(await page.evaluate(() => quorevanTest.toolsShown()), 'the mouse does not bring the tools back');
    await page.click('#away');
    check(/^pause-on-focus-loss = no$/m.test(await kept()) &&
          (await page.$eval('#away', (b) => b.textContent)) === 'away: play on', 'the away setting was not kept');
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// --- the server -----------------------------------------------------------------------------

function get(port, path, headers = {}) {
  return new Promise((resolve, reject) => {
    const request = httpRequest({ host: '127.0.0.1', port, path, headers }, (response) => {
      const parts = [];
      response.on('data', (d) => parts.push(d));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
                                         body: Buffer.concat(parts) }));
    });
    request.on('error', reject);
    request.end();
  });
}

// `make serve` sends what a static host would: gzip to a browser that takes it, the types, 304s.
cases.serve = async () => {
  const script = join(here, '../../tools/serve-web.py');
  const bad = spawnSync('python3', [script, '--port', '0', join(work, 'nowhere')], { encoding: 'utf8' });
  check(bad.status === 1 && bad.stderr.trim().split('\n').length === 1, 'a missing folder: ' + bad.stderr);
  const server = spawn('python3', [script, '--port', '0', options.web], { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    const port = await new Promise((resolve, reject) => {
      server.stdout.on('data', (d) => {
        const m = /:(\d+)\//.exec(String(d));
        if (m) resolve(Number(m[1]));
      });
      server.on('exit', () => reject(new Failure('serve-web.py ended')));
    });
    const gzip = { 'Accept-Encoding': 'gzip, deflate, br' };
    const file = (name) => readFileSync(join(options.web, name));
    for (const [path, name, type, headers, compressed] of [
      ['/', 'index.html', 'text/html', gzip, true],
      ['/index.html?test', 'index.html', 'text/html', gzip, true],
      ['/quorevan.wasm', 'quorevan.wasm', 'application/wasm', gzip, true],
      ['/page.js', 'page.js', 'text/javascript', gzip, true],
      ['/manifest.webmanifest', 'manifest.webmanifest', 'application/manifest+json', gzip, true],
      ['/page.css', 'page.css', 'text/css', {}, false],
      ['/icon.png', 'icon.png', 'image/png', gzip, false],
    ]) {
      const got = await get(port, path, headers);
      check(got.status === 200, `${path}: status ${got.status}`);
      check(got.headers['content-type'].startsWith(type), `${path}: type ${got.headers['content-type']}`);
      check((got.headers['content-encoding'] === 'gzip') === compressed, `${path}: encoding ${got.headers['content-encoding']}`);
      const body = compressed ? gunzipSync(got.body) : got.body;
      check(body.equals(file(name)), `${path}: not the file's bytes`);
      if (compressed) check(got.body.length < body.length, `${path}: no smaller compressed`);
      const again = await get(port, path, { ...headers, 'If-Modified-Since': got.headers['last-modified'] });
      check(again.status === 304 && again.body.length === 0, `${path}: asked again, status ${again.status}`);
    }
    for (const path of ['/missing.js', '/../../../etc/passwd', '/%2e%2e/%2e%2e/etc/passwd']) {
      check((await get(port, path)).status === 404, `${path}: not refused`);
    }
  } finally {
    server.kill();
  }
};

await runCase(cases, options, 'web', work);
