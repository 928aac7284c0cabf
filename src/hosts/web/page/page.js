'use strict';
// The page around the game: the canvas, the speaker through an AudioWorklet, the keys, the
// touch pad and the tools and where they go, the settings in local storage, the pause while
// the page is hidden or away. The game itself is quorevan.wasm, which calls in here through
// Module.quorevanPage.

(() => {
  const params = new URLSearchParams(location.search);
  const testMode = params.has('test');
  // As the desktop's --mute: no audio device at all, every wait for sound kept by the clock.
  const mute = params.has('mute');
  const sampleRate = 48000;
  const settingsKey = 'quorevan.settings';

  const stage = document.getElementById('stage');
  const notice = document.getElementById('notice');
  const fameLine = document.getElementById('fame-line');
  if (fameLine !== null) stage.appendChild(fameLine);
  const canvas = document.getElementById('screen');
  const pad = document.getElementById('pad');
  const chrome = document.getElementById('chrome');
  const chrome2 = document.getElementById('chrome2');
  const toolBars = [...document.querySelectorAll('.tools')];
  const overlay = document.getElementById('overlay');
  const words = document.getElementById('words');
  const message = document.getElementById('message');
  const detail = document.getElementById('detail');
  const soundButton = document.getElementById('sound');
  const fullButton = document.getElementById('full');
  const saveButton = document.getElementById('save');
  const awayButton = document.getElementById('away');
  const handButton = document.getElementById('hand');
  const installButton = document.getElementById('install');
  const statusLine = document.getElementById('status');
  const volumeInput = document.getElementById('volume');
  const speakerButton = document.getElementById('speaker');
  const safeProbe = document.getElementById('safe');

  // The game's own 320x200 pixels; the browser scales them to the picture's place without
  // smoothing, which leaves each source pixel's colour at its centre at any size. Drawn
  // desynchronized, a frame goes to the screen without a trip through the page's own frame.
  const view = canvas.getContext('2d', { alpha: false, desynchronized: true });
  let frame = null;  // the host's picture, seen in place in the game's memory

  let ready = false;
  let running = false;
  let starting = false;
  const audio = { context: null, node: null, gain: null, resting: false, unfilled: 0, base: 0, taken: null,
                  post: null, reset: null };

  // --- settings: the shared `key = value` text, kept in local storage --------------------------

  function loadSettings() {
    try {
      return localStorage.getItem(settingsKey) || '';
    } catch (e) {
      return '';
    }
  }

  // Said once each: the settings then last as long as the page.
  const settingsTrouble = new Set();

  function saveSettings(text) {
    try {
      localStorage.setItem(settingsKey, text);
      return true;
    } catch (e) {
      // Full (the origin's quota) or off (a private window, storage turned off).
      const why = e && e.name === 'QuotaExceededError' ? "the page's local storage is full"
        : "the page's local storage is off";
      if (!settingsTrouble.has(why)) {
        settingsTrouble.add(why);
        console.warn('QUOREVAN: the settings cannot be kept: ' + why);
        status('the settings cannot be kept: ' + why);
      }
      return false;
    }
  }

  // Calls into the game with texts. Never through ccall while the game sleeps: Asyncify would
  // take the call for the end of the sleep.
  function withText(text, use) {
    const size = lengthBytesUTF8(text) + 1;
    const at = Module._malloc(size);
    stringToUTF8(text, at, size);
    try {
      return use(at);
    } finally {
      Module._free(at);
    }
  }

  // Calls into the game with bytes, all of them, a zero byte included.
  function withBytes(bytes, use) {
    const at = Module._malloc(Math.max(bytes.length, 1));
    HEAPU8.set(bytes, at);
    try {
      return use(at, bytes.length);
    } finally {
      Module._free(at);
    }
  }

  // The player's choices, as the game reads them from the settings (its default where none).
  function setting(key) {
    return withText(key, (at) => UTF8ToString(Module._quorevan_choice(at)));
  }

  // The game keeps the choice in the settings and plays by it from the next sample.
  function setSetting(key, value) {
    withText(key, (k) => withText(value, (v) => Module._quorevan_set_choice(k, v)));
  }

  // --- the picture ----------------------------------------------------------------------------

  // Only the band of rows that changed is put; the browser's scaling does the rest.
  function present(rgba, top, bottom) {
    if (frame === null || frame.data.buffer !== HEAPU8.buffer || frame.data.byteOffset !== rgba) {
      frame = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 320 * 200 * 4), 320, 200);
    }
    view.putImageData(frame, 0, 0, 0, top, 320, bottom - top);
    // A script spent or taken over gives the pad back to the player's keys.
    if (watching() !== padWatching) padChanged(padShown);
  }

  // --- where everything goes ------------------------------------------------------------------

  // The picture is the shared geometry's (the largest 4:3 place, centred) in whole device
  // pixels; on a touch screen the pad's keys come first and the picture takes what is left. The
  // tools come in two boxes, the sound's (with the watching line) and the page's, which go
  // beside the picture, together or apart, never over it or a key.
  const coarsePointer = window.matchMedia('(pointer: coarse)');
  let place = null;  // the last layout: the picture in device pixels, the keys' places, the boxes'

  function touchScreen() {
    return params.has('pad') || coarsePointer.matches;
  }

  const clamp = (v, low, high) => Math.min(Math.max(v, low), high);
  const rect = (x, y, width, height) => ({ x, y, width, height });

  // The largest 4:3 picture's area in a box: only to choose between arrangements.
  function pictureArea(box) {
    const width = Math.max(0, Math.min(box.width, (box.height * 4) / 3));
    return (width * width * 3) / 4;
  }

  // A box's height laid out at a width; and its width on one line.
  function heightAt(box, width) {
    box.style.width = `${Math.max(0, width)}px`;
    return box.getBoundingClientRect().height;
  }

  function naturalWidth(box) {
    box.style.width = 'max-content';
    return Math.ceil(box.getBoundingClientRect().width);
  }

  // Both boxes in a strip of a width: side by side if they fit so, else one above the other.
  // Their places relative to the strip's corner, and its height.
  function stacked(width, gap) {
    const first = naturalWidth(chrome);
    const second = naturalWidth(chrome2);
    if (first + gap + second <= width) {
      const h1 = heightAt(chrome, first);
      const h2 = heightAt(chrome2, second);
      return { height: Math.max(h1, h2), boxes: [rect(0, 0, first, h1), rect(width - second, 0, second, h2)] };
    }
    const h1 = heightAt(chrome, width);
    const h2 = heightAt(chrome2, width);
    const between = h1 > 0 && h2 > 0 ? gap : 0;
    return { height: h1 + between + h2, boxes: [rect(0, 0, width, h1), rect(0, h1 + between, width, h2)] };
  }

  const moved = (r, x, y) => rect(r.x + x, r.y + y, r.width, r.height);

  function usableBox() {
    const safe = getComputedStyle(safeProbe);
    const left = parseFloat(safe.paddingLeft) || 0;
    const top = parseFloat(safe.paddingTop) || 0;
    const right = parseFloat(safe.paddingRight) || 0;
    const bottom = parseFloat(safe.paddingBottom) || 0;
    return rect(left, top, Math.max(0, window.innerWidth - left - right), Math.max(0, window.innerHeight - top - bottom));
  }

  // The pad in play: a cross of arrow keys of side `key` under one thumb, under the other the
  // fire key with the smaller pause and end keys above it; each block `block` square. The menu
  // key in the cross's free corner, away from fire and Return.
  function padSlots(crossAt, fireAt, key, gap, small) {
    const block = 3 * key + 2 * gap;
    const half = (block - gap) / 2;
    const big = rect(fireAt.x, fireAt.y + small + gap, block, block - small - gap);
    return {
      up: rect(crossAt.x + key + gap, crossAt.y, key, key),
      left: rect(crossAt.x, crossAt.y + key + gap, key, key),
      right: rect(crossAt.x + 2 * (key + gap), crossAt.y + key + gap, key, key),
      down: rect(crossAt.x + key + gap, crossAt.y + 2 * (key + gap), key, key),
      fire: big,
      first: rect(fireAt.x, fireAt.y, half, small),
      second: rect(fireAt.x + half + gap, fireAt.y, half, small),
      // The other screens' two big keys: one under each thumb, as large as fire; over the left
      // one the menu key and a small key far from the right one's thumb.
      leftBig: rect(crossAt.x, big.y, block, big.height),
      rightBig: big,
      menu: rect(crossAt.x, crossAt.y, key, small),
      leftSmall: rect(crossAt.x + block - half, crossAt.y, half, small),
    };
  }

  // Left-handed, the pad is mirrored: the arrows under the right thumb, fire under the left.
  const handKey = 'quorevan.hand';
  let leftHanded = false;
  try {
    leftHanded = localStorage.getItem(handKey) === 'left';
  } catch (e) {
    // no storage: right-handed, as long as the page lasts
  }

  function handed(box, slots) {
    if (!leftHanded) return slots;
    return Object.fromEntries(Object.entries(slots).map(([name, r]) =>
      [name, rect(2 * box.x + box.width - r.x - r.width, r.y, r.width, r.height)]));
  }

  // Every arrangement that fits, for a touch screen: the keys in columns beside the picture, or
  // in a row below it. The one leaving the larger picture wins.
  function touchPlan(box) {
    // Keys a thumb finds, and no larger: on a tablet the picture has the room.
    const key = Math.round(clamp(Math.min(box.width, box.height) * 0.115, 44, 64));
    const gap = Math.max(6, Math.round(key * 0.14));
    const small = Math.max(44, Math.round(key * 0.8));
    const block = 3 * key + 2 * gap;
    const bottom = box.y + box.height - gap - block;
    const slots = handed(box, padSlots({ x: box.x + gap, y: bottom }, { x: box.x + box.width - gap - block, y: bottom },
                                       key, gap, small));
    const plans = [];

    // Sideways: a column each side, the picture between; a box above each column's keys, or
    // both below the picture.
    const column = block + 2 * gap;
    const middle = rect(box.x + column, box.y, box.width - 2 * column, box.height);
    if (middle.width > 0 && box.height >= block + 2 * gap) {
      const room = box.height - block - 3 * gap;
      const h1 = heightAt(chrome, block);
      const h2 = heightAt(chrome2, block);
      if (h1 <= room && h2 <= room) {
        plans.push({ area: middle, slots, boxes: [rect(box.x + gap, box.y + gap, block, h1),
                                                  rect(box.x + box.width - gap - block, box.y + gap, block, h2)] });
      } else {
        const strip = stacked(middle.width - 2 * gap, gap);
        const top = box.y + box.height - gap - strip.height;
        plans.push({ area: rect(middle.x, middle.y, middle.width, top - gap - middle.y), slots,
                     boxes: strip.boxes.map((r) => moved(r, middle.x + gap, top)) });
      }
    }

    // Upright: the keys in a row at the bottom, the picture above; the boxes between the two
    // blocks, or in a strip above them.
    if (box.width >= 2 * block + 3 * gap) {
      const between = box.width - 2 * block - 4 * gap;
      const inside = between >= 120 ? stacked(between, gap) : null;
      if (inside !== null && inside.height <= block) {
        plans.push({ area: rect(box.x, box.y, box.width, bottom - gap - box.y), slots,
                     boxes: inside.boxes.map((r) => moved(r, box.x + block + 2 * gap, bottom)) });
      } else {
        const strip = stacked(box.width - 2 * gap, gap);
        const top = bottom - gap - strip.height;
        plans.push({ area: rect(box.x, box.y, box.width, top - gap - box.y), slots,
                     boxes: strip.boxes.map((r) => moved(r, box.x + gap, top)) });
      }
    }
    if (plans.length === 0) {
      // A screen too small for the keys at their smallest: they keep their size, the picture
      // and the boxes share the top.
      const strip = stacked(Math.max(0, box.width - 2 * gap), gap);
      plans.push({ area: rect(box.x, box.y + strip.height + gap, box.width, Math.max(0, bottom - strip.height - box.y)),
                   slots, boxes: strip.boxes.map((r) => moved(r, box.x + gap, box.y)) });
    }
    let best = plans[0];
    for (const plan of plans) if (pictureArea(plan.area) > pictureArea(best.area)) best = plan;
    return best;
  }

  // No pad: the boxes beside the picture if a bar around it has the room, else in a strip of
  // their own below it.
  function deskPlan(box) {
    const gap = 6;
    const width = Math.min(box.width, (box.height * 4) / 3);
    const height = (width * 3) / 4;
    const side = (box.width - width) / 2;
    if (side >= 150 + 2 * gap) {
      const h1 = heightAt(chrome, side - 2 * gap);
      const h2 = heightAt(chrome2, side - 2 * gap);
      if (h1 + h2 + gap <= box.height - 2 * gap) {
        const x = box.x + box.width - side + gap;
        return { area: box, slots: {}, boxes: [rect(x, box.y + gap, side - 2 * gap, h1),
                                               rect(x, box.y + 2 * gap + h1, side - 2 * gap, h2)] };
      }
    }
    const strip = stacked(box.width - 2 * gap, gap);
    const top = box.y + box.height - gap - strip.height;
    const boxes = strip.boxes.map((r) => moved(r, box.x + gap, top));
    if (strip.height === 0 || strip.height <= (box.height - height) / 2 - 2 * gap) return { area: box, slots: {}, boxes };
    return { area: rect(box.x, box.y, box.width, top - gap - box.y), slots: {}, boxes };
  }

  function layoutPage() {
    const touch = touchScreen();
    document.body.classList.toggle('touch', touch);
    // The tools of setting up (the pad's hand, the install prompt) only between runs.
    document.body.classList.toggle('running', running);
    // In fullscreen the keyboard's port keys stand in for the tools.
    document.body.classList.toggle('bare', !touch && document.fullscreenElement !== null);
    const box = usableBox();
    const plan = touch ? touchPlan(box) : deskPlan(box);
    if (touch && !running) {
      // Before the run the tools keep to the top edge: a tap anywhere in the middle starts.
      const gap = 6;
      const strip = stacked(Math.max(0, box.width - 2 * gap), gap);
      plan.boxes = strip.boxes.map((r) => moved(r, box.x + gap, box.y + gap));
      const below = box.y + strip.height + 2 * gap;
      const bottom = plan.area.y + plan.area.height;
      if (plan.area.y < below) plan.area = rect(plan.area.x, below, plan.area.width, Math.max(0, bottom - below));
    }
    [chrome, chrome2].forEach((element, i) => {
      const r = plan.boxes[i];
      Object.assign(element.style, { left: `${r.x}px`, top: `${r.y}px`, width: `${r.width}px` });
    });
    place = { ...plan, picture: null };
    placeKeys();
    placeWords(plan.area);
    if (!ready) return;
    // The picture's area in whole device pixels, inside the area; the picture in it by the
    // shared geometry, and the canvas put exactly there.
    const ratio = window.devicePixelRatio || 1;
    const x0 = Math.ceil(plan.area.x * ratio - 0.01);
    const y0 = Math.ceil(plan.area.y * ratio - 0.01);
    const x1 = Math.floor((plan.area.x + plan.area.width) * ratio + 0.01);
    const y1 = Math.floor((plan.area.y + plan.area.height) * ratio + 0.01);
    const at = Module._quorevan_layout(Math.max(1, x1 - x0), Math.max(1, y1 - y0)) >> 2;
    const l = HEAP32.subarray(at, at + 4);
    place.picture = { x: x0 + l[0], y: y0 + l[1], width: l[2], height: l[3], ratio };
    Object.assign(canvas.style, { left: `${place.picture.x / ratio}px`, top: `${place.picture.y / ratio}px`,
                                  width: `${place.picture.width / ratio}px`,
                                  height: `${place.picture.height / ratio}px` });
    placeWords(canvas.getBoundingClientRect());
  }

  // The overlay's words where the picture goes.
  function placeWords(r) {
    Object.assign(words.style, { left: `${r.x}px`, top: `${r.y}px`, width: `${r.width}px`, height: `${r.height}px` });
    // No smaller than the game's own text at the picture's scale: a row of its 25.
    const text = `${Math.max(16, Math.round(Math.min(r.height, (r.width * 3) / 4) / 25))}px`;
    Object.assign(notice.style, { left: `${r.x}px`, top: `${r.y}px`, width: `${r.width}px`, fontSize: text });
    words.style.fontSize = text;
    // The share line over the foot of the picture for as long as it is up: it takes no room of
    // the picture's.
    if (fameLine !== null) {
      Object.assign(fameLine.style, { left: `${r.x}px`, bottom: `${window.innerHeight - r.y - r.height}px`,
                                      width: `${r.width}px` });
    }
  }

  // A new device pixel ratio (a zoom, another screen) moves the whole device pixels.
  function watchRatio() {
    const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    query.addEventListener('change', () => {
      layoutPage();
      watchRatio();
    }, { once: true });
  }

  // The game's sleeps. A key typed meanwhile wakes the game at once.
  let wakeSleeper = null;
  function sleep(ms) {
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        wakeSleeper = null;
        resolve();
      }, ms);
      wakeSleeper = () => {
        clearTimeout(timer);
        wakeSleeper = null;
        resolve();
      };
    });
  }

  // --- the speaker ----------------------------------------------------------------------------

  // The device's buffering, as the browser's latency hint names it.
  const latencyHint = 'playback';

  // Opens the audio device inside the player's gesture, which is what lets it play: an
  // AudioWorklet, or where the page may have none (an insecure context, `?audio=script`) the
  // older ScriptProcessor, which plays the same samples from the page's thread.
  function openAudio() {
    if (mute) return Promise.resolve(false);
    if (audio.context !== null) return Promise.resolve(true);
    let context;
    try {
      context = new AudioContext({ sampleRate, latencyHint });
    } catch (e) {
      return Promise.resolve(noSound(e.message));
    }
    if (context.sampleRate !== sampleRate) {
      context.close();
      return Promise.resolve(noSound(`the device runs at ${context.sampleRate} Hz`));
    }
    audio.context = context;
    audio.gain = context.createGain();
    audio.gain.connect(context.destination);
    const resumed = context.resume();
    const opened = context.audioWorklet && params.get('audio') !== 'script' ? openWorklet(context) : openScript(context);
    return opened.then(() => {
      applyVolume();
      return resumed.then(() => true);
    }).catch((e) => {
      audio.context = null;
      audio.gain = null;
      context.close();
      return noSound(e.message);
    });
  }

  function noSound(why) {
    console.warn('QUOREVAN: no sound (' + why + '); playing silently');
    return false;
  }

  function openWorklet(context) {
    return context.audioWorklet.addModule('worklet.js').then(() => {
      const node = new AudioWorkletNode(context, 'quorevan-speaker', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [1],
      });
      node.port.onmessage = (event) => { audio.unfilled = event.data; };
      node.connect(audio.gain);
      audio.node = node;
      // What it played: the context's time, less the silence it filled in.
      audio.taken = () => Math.round(context.currentTime * sampleRate) - audio.unfilled;
      audio.post = (chunk) => node.port.postMessage(chunk, [chunk.buffer]);
      audio.reset = () => node.port.postMessage('reset');
    });
  }

  function openScript(context) {
    const node = context.createScriptProcessor(1024, 0, 1);
    let queue = [];
    let offset = 0;
    let played = 0;
    node.onaudioprocess = (event) => {
      const out = event.outputBuffer.getChannelData(0);
      let i = 0;
      while (i < out.length && queue.length > 0) {
        const chunk = queue[0];
        const n = Math.min(out.length - i, chunk.length - offset);
        out.set(chunk.subarray(offset, offset + n), i);
        i += n;
        offset += n;
        played += n;
        if (offset === chunk.length) {
          queue.shift();
          offset = 0;
        }
      }
      out.fill(0, i);
    };
    node.connect(audio.gain);
    audio.node = node;
    audio.taken = () => played;
    audio.post = (chunk) => queue.push(chunk);
    audio.reset = () => {
      queue = [];
      offset = 0;
    };
    return Promise.resolve();
  }

  function audioTaken() {
    if (audio.node === null) return -1;
    return audio.taken() - audio.base;
  }

  function audioPush(samples, count) {
    const pcm = HEAP16.subarray(samples >> 1, (samples >> 1) + count);
    const chunk = new Float32Array(count);
    for (let i = 0; i < count; ++i) chunk[i] = pcm[i] / 32768;
    audio.post(chunk);
  }

  // The speaker rests while it is silent: the game's clock runs on by real time meanwhile.
  function audioRest(rest) {
    audio.resting = rest;
    if (audio.context === null) return;
    if (rest) audio.context.suspend(); else audio.context.resume();
  }

  // The queue starts over with the signal's sample `position`.
  function audioRestart(position) {
    if (audio.node === null) return;
    audio.reset();
    audio.base = audio.taken() - position;
  }

  // The desktop's settings: `mute = yes|no`, `volume = 0..100`, `speaker = clean|pc`.
  function soundOn() {
    return setting('mute') !== 'yes';
  }

  function showSpeaker() {
    speakerButton.textContent = setting('speaker') === 'pc' ? 'pc speaker' : 'clean';
    volumeInput.value = Number(setting('volume'));
  }

  function applyVolume() {
    const on = soundOn();
    soundButton.textContent = on ? 'sound on' : 'sound off';
    if (audio.gain !== null) audio.gain.gain.value = on ? 1 : 0;
  }

  // --- the touch pad --------------------------------------------------------------------------

  // The game's keys for each screen, as [label, what the key types, its place]; and while a
  // script plays, the viewer's. The menu key (the port's Esc) is on every pad. A key marked
  // `confirm` does nothing at the first tap but say so on the picture: a second tap does it.
  const menuKey = ['menu', { key: 'Escape' }, 'menu'];
  const pads = [
    [],
    [['Y', { text: 'y' }, 'leftBig'], ['N', { text: 'n' }, 'rightBig']],
    [['any key', { text: ' ' }, 'rightBig']],
    [['↑', { key: 'ArrowUp' }, 'up'], ['←', { key: 'ArrowLeft' }, 'left'], ['→', { key: 'ArrowRight' }, 'right'],
     ['↓', { key: 'ArrowDown' }, 'down'], ['fire', { text: ' ' }, 'fire'], ['pause', { text: 'a' }, 'first'],
     ['end', { text: '*', confirm: 'end the game' }, 'second']],
    [['Return', { key: 'Enter' }, 'rightBig'], ['X', { text: 'x', confirm: 'leave' }, 'leftSmall']],
  ];
  const viewerPad = [['back 10 s', { key: 'ArrowLeft' }, 'leftBig'], ['fast', { key: 'ArrowRight' }, 'rightBig'],
                     ['hold', { text: ' ' }, 'first'], ['take over', { key: 'Enter' }, 'second']];
  const viewerWords = 'the keys below: take over plays on from here, hold stands still, fast (held) hurries, ' +
                      'back 10 s winds back';
  const smallSlots = new Set(['first', 'second', 'menu', 'leftSmall']);
  const arrows = new Set(['up', 'left', 'right', 'down']);
  let padShown = -1;  // the game's screen the pad is for
  let padWatching = false;  // and whether it shows the viewer's keys instead
  const padDefs = new Map();  // each button on the pad and its key

  function shownPad() {
    return padWatching ? viewerPad : pads[padShown] || [];
  }

  function padChanged(which) {
    const nowWatching = watching();
    if (which === padShown && nowWatching === padWatching) return;
    padShown = which;
    padWatching = nowWatching;
    // The fingers on the old keys keep them until they lift (fingers, below).
    pad.replaceChildren();
    padDefs.clear();
    pad.className = 'pad' + which;
    const keys = running ? [...shownPad(), menuKey] : shownPad();
    for (const [label, key, slot] of keys) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.dataset.slot = slot;
      button.tabIndex = -1;  // the keyboard has the keys themselves
      if (smallSlots.has(slot)) button.classList.add('small');
      if (slot === 'fire') button.classList.add('fire');
      padDefs.set(button, { label, key, slot });
      pad.appendChild(button);
    }
    confirming = null;
    placeKeys();
    followPadListening();
  }

  // Every finger on the pad and the key it holds (or null): the one place a touch key is held.
  // Its pointer is captured by the stage, which outlives the pad's keys: the key goes up when the
  // finger lifts, wherever it is and whatever the pad has become since.
  const fingers = new Map();
  let fingerCodes = 0;
  let confirming = null;  // the key whose second tap does it, and until when
  const confirmMs = 3000;

  function padKeyAt(x, y) {
    const hit = document.elementFromPoint(x, y);
    return hit !== null && padDefs.has(hit) ? { button: hit, ...padDefs.get(hit) } : null;
  }

  // A key goes down for a finger, as the keyboard's would: while watching, the viewer's keys go
  // to the shared viewer (the menu first) like any other.
  function pressFor(finger, def) {
    finger.def = def;
    finger.button = def.button;
    def.button.classList.add('down');
    finger.code = 1000 + (fingerCodes++ % 1000);
    keyDown(finger.code, def.key);
  }

  function releaseFor(finger) {
    if (finger.def === null) return;
    finger.button.classList.remove('down');
    keyUp(finger.code);
    finger.def = null;
  }

  function fingerDown(event) {
    const def = padKeyAt(event.clientX, event.clientY);
    if (def === null) return;
    event.preventDefault();
    event.stopPropagation();
    noteFocus();
    stage.setPointerCapture(event.pointerId);
    const finger = { def: null, button: null, code: 0 };
    fingers.set(event.pointerId, finger);
    if (def.key.confirm !== undefined) {
      const now = performance.now();
      if (confirming === null || confirming.slot !== def.slot || now > confirming.until) {
        confirming = { slot: def.slot, until: now + confirmMs };
        note(`tap ${def.label} again to ${def.key.confirm}`, confirmMs);
        return;
      }
      confirming = null;
      note('');
    }
    pressFor(finger, def);
  }

  // A thumb sliding from one arrow to the next lets the first go and presses the second, as a
  // D-pad does; off the keys, or onto another kind, it keeps what it holds.
  function fingerMoved(event) {
    const finger = fingers.get(event.pointerId);
    if (finger === undefined || finger.def === null || !arrows.has(finger.def.slot)) return;
    const def = padKeyAt(event.clientX, event.clientY);
    if (def === null || !arrows.has(def.slot) || def.button === finger.button) return;
    releaseFor(finger);
    pressFor(finger, def);
  }

  function fingerUp(event) {
    const finger = fingers.get(event.pointerId);
    if (finger === undefined) return;
    fingers.delete(event.pointerId);
    releaseFor(finger);
  }

  // A call, the tab hidden, the window losing the keyboard: every finger's key goes up.
  function releaseFingers() {
    for (const [id, finger] of fingers) {
      fingers.delete(id);
      releaseFor(finger);
      if (stage.hasPointerCapture(id)) stage.releasePointerCapture(id);
    }
  }

  pad.addEventListener('pointerdown', fingerDown);
  stage.addEventListener('pointermove', fingerMoved);
  for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) stage.addEventListener(end, fingerUp);

  function placeKeys() {
    if (place === null) return;
    for (const button of pad.children) {
      const r = place.slots[button.dataset.slot];
      if (r === undefined) continue;
      Object.assign(button.style, { left: `${r.x}px`, top: `${r.y}px`, width: `${r.width}px`, height: `${r.height}px` });
    }
  }

  // A line over the top of the picture for a while: what a key asks before it acts.
  let noteTimer = 0;
  function note(text, ms = 0) {
    clearTimeout(noteTimer);
    notice.textContent = text;
    notice.classList.toggle('gone', text === '');
    if (text !== '' && ms > 0) noteTimer = setTimeout(() => note(''), ms);
  }

  // A tap on the picture while the port's menu is up picks the row the game's menu drew there.
  canvas.addEventListener('pointerdown', (event) => {
    if (!running) return;
    const r = canvas.getBoundingClientRect();
    const x = Math.floor(((event.clientX - r.left) / r.width) * 320);
    const y = Math.floor(((event.clientY - r.top) / r.height) * 200);
    if (x < 0 || x >= 320 || y < 0 || y >= 200) return;
    if (Module._quorevan_menu_tap(x, y) === 1) {
      event.preventDefault();
      wakeGame();
    }
  });

  // --- the tools ------------------------------------------------------------------------------

  // While the game runs the tools fade when not in use; faded, they take no tap and no focus, and
  // a tap anywhere off the keys, a mouse moving or Alt+T brings them back.
  const toolsRestMs = 2500;
  let fadeTimer = 0;
  let mouseOverTools = false;

  function showTools() {
    for (const bar of toolBars) bar.classList.remove('faded');
    clearTimeout(fadeTimer);
    fadeTimer = setTimeout(fadeTools, toolsRestMs);
  }

  function fadeTools() {
    if (!running) return;
    if (mouseOverTools || inTools(document.activeElement)) {
      fadeTimer = setTimeout(fadeTools, toolsRestMs);
      return;
    }
    for (const bar of toolBars) bar.classList.add('faded');
  }

  function inTools(element) {
    return toolBars.some((bar) => bar.contains(element));
  }

  // The tools that take focus, in order.
  function toolList() {
    return toolBars.flatMap((bar) => [...bar.querySelectorAll('button, input')])
      .filter((tool) => getComputedStyle(tool).display !== 'none');
  }

  function focusTools() {
    showTools();
    toolList()[0].focus();
  }

  // Back to the game: keys go to it again.
  function focusGame() {
    canvas.focus({ preventScroll: true });
  }

  // A click with a pointer hands the keys back to the game; from the keyboard the focus stays.
  function afterClick(event) {
    if (event.detail !== 0) focusGame();
  }

  // A focused tool has the keys (Tab and Shift+Tab go round the tools and out to the game,
  // the slider moves with the arrows, Return or space presses a button); Escape goes back.
  function toolKey(event) {
    showTools();
    if (event.key === 'Escape') {
      event.preventDefault();
      focusGame();
      return;
    }
    if (event.key === 'Tab' && running) {
      const list = toolList();
      const at = list.indexOf(event.target);
      const next = at + (event.shiftKey ? -1 : 1);
      if (next < 0 || next >= list.length) {
        event.preventDefault();
        focusGame();
      }
    }
  }

  function toggleMute() {
    setSetting('mute', soundOn() ? 'yes' : 'no');
    applyVolume();
  }

  function pauseOnFocusLoss() {
    return setting('pause-on-focus-loss') !== 'no';
  }

  function showAway() {
    awayButton.textContent = pauseOnFocusLoss() ? 'away: pause' : 'away: play on';
  }

  // --- keys -----------------------------------------------------------------------------------

  // Held keys by a number each: the PC's key repeat needs to know which key went up. The
  // keyboard's keys by their `code`, the pad's buttons from 1000.
  const keyCodes = new Map();
  function keyCode(code) {
    if (!keyCodes.has(code)) keyCodes.set(code, keyCodes.size + 1);
    return keyCodes.get(code);
  }

  function wakeGame() {
    if (wakeSleeper !== null) wakeSleeper();
  }

  // A key goes down: what it types (a character as the layout typed it, or a key by its name).
  function keyDown(code, key, ctrl = false) {
    if (!running) return;
    if (key.text !== undefined) {
      withText(key.text, (at) => Module._quorevan_key_down(code, at, 0, ctrl ? 1 : 0));
    } else {
      withText(key.key, (at) => Module._quorevan_key_down(code, at, 1, ctrl ? 1 : 0));
    }
    wakeGame();
  }

  function keyUp(code) {
    if (!running) return;
    Module._quorevan_key_up(code);
    wakeGame();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else {
      // On a phone the way it is held stays, where the browser allows a lock.
      document.documentElement.requestFullscreen().then(() => {
        if (!touchScreen() || !screen.orientation || !screen.orientation.lock) return;
        screen.orientation.lock(screen.orientation.type.startsWith('portrait') ? 'portrait' : 'landscape')
          .catch(() => {});
      }).catch(() => {});
    }
  }

  // Alt with a letter: the PC typed no character for it, so the page may have it. By the letter
  // the layout gives, or where that is no plain letter (a Mac's Option) by the key's place.
  function altLetter(event, letter) {
    if (!event.altKey || event.ctrlKey || event.metaKey || event.getModifierState('AltGraph')) return false;
    const key = event.key.toLowerCase();
    return key === letter || (!/^[a-z]$/.test(key) && event.code === 'Key' + letter.toUpperCase());
  }

  function onKeyDown(event) {
    noteFocus();
    if (event.key === 'F11' || (event.altKey && event.key === 'Enter')) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    // F12 and the browser's own shortcuts stay the browser's.
    // Ctrl+Q is the port's quit.
    const ctrlQ = event.ctrlKey && (event.key === 'q' || event.key === 'Q');
    if (event.key === 'F12' || event.metaKey || (event.ctrlKey && !event.getModifierState('AltGraph') && !ctrlQ)) return;
    // The page's own keys: Alt+M the sound, Alt+T the tools.
    if (altLetter(event, 'm')) {
      event.preventDefault();
      if (ready && !event.repeat) toggleMute();
      return;
    }
    if (altLetter(event, 't')) {
      event.preventDefault();
      if (!event.repeat) focusTools();
      return;
    }
    // A tool, or the hall of fame's link beside them, has the keys while focused.
    if (chrome.contains(event.target) || chrome2.contains(event.target)) {
      toolKey(event);
      return;
    }
    if (!running) {
      // Before the run Tab moves the focus (to the tools, the start); other keys start.
      if (event.key === 'Tab') return;
      event.preventDefault();
      if (!event.repeat) start();
      return;
    }
    // While the game runs, the page keeps from the browser every key it gives the game.
    event.preventDefault();
    // While a script plays, the game's keys (the menu first) go to the viewer: → held fast,
    // space holds, Return takes over, ← winds back.
    // The PC repeats a held key at its own pace: the browser's repeats are left out.
    if (event.repeat) return;
    // One character, as the layout typed it; anything else by its name.
    keyDown(keyCode(event.code), [...event.key].length === 1 ? { text: event.key } : { key: event.key },
            event.ctrlKey && !event.getModifierState('AltGraph'));
  }

  // A choice made in the port's menu: shown on the page's own controls; a volume or speaker
  // change sounds a short tone outside the game's sound, which stands still meanwhile.
  function choiceMade(key, value) {
    if (key === 'fullscreen' && (value === 'yes') !== Boolean(document.fullscreenElement)) toggleFullscreen();
    if (key === 'scaling') layoutPage();
    showSpeaker();
    applyVolume();
    if ((key === 'volume' || key === 'speaker') && audio.context !== null && soundOn()) {
      // A context of its own: the game's stands suspended with its clock.
      if (previewContext === null) previewContext = new AudioContext();
      previewContext.resume().catch(() => {});
      const level = Number(setting('volume')) / 100;
      const tone = previewContext.createOscillator();
      const gain = previewContext.createGain();
      tone.type = 'square';
      tone.frequency.value = 440;
      gain.gain.value = (6000 / 32768) * level * level;
      tone.connect(gain).connect(previewContext.destination);
      tone.start();
      tone.stop(previewContext.currentTime + 0.125);
      previews += 1;
    }
  }
  let previews = 0;
  let previewContext = null;

  function onKeyUp(event) {
    if (!running) return;
    // A key let go always reaches the game, wherever the focus went meanwhile.
    keyUp(keyCode(event.code));
  }

  // --- watching a script ----------------------------------------------------------------------

  // A script to watch when the run starts (its bytes): dropped on the page, or `?play=URL`.
  // Far more than hours of play: a bigger file is no recording, and is never read whole.
  let pendingScript = null;
  const watchKey = 'quorevan.watch';
  const mostScriptBytes = 4 << 20;
  const tooBig = `it is larger than ${mostScriptBytes >> 20} MiB`;

  // Where the player looks: the status line during a run, the overlay otherwise.
  function cannotWatch(from, why) {
    if (running) {
      status(`cannot watch ${from}: ${why}`);
    } else {
      detail.textContent = `cannot watch ${from}: ${why}`;
    }
  }

  // At most mostScriptBytes of a response, as bytes.
  async function boundedBytes(response) {
    const reader = response.body.getReader();
    const chunks = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > mostScriptBytes) {
        reader.cancel();
        throw new Error(tooBig);
      }
      chunks.push(value);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }

  function watching() {
    return running && Module._quorevan_watching() === 1;
  }

  function status(text) {
    statusLine.textContent = text;
    statusLine.classList.toggle('gone', text === '');
  }

  function watchScript(bytes, from) {
    if (bytes.length > mostScriptBytes) {
      cannotWatch(from, tooBig);
      return;
    }
    if (running) {
      // A run cannot be left halfway: the page starts again and watches it from the start.
      try {
        let kept = '';
        for (let i = 0; i < bytes.length; i += 8192) kept += String.fromCharCode(...bytes.subarray(i, i + 8192));
        sessionStorage.setItem(watchKey, kept);
        location.reload();
      } catch (e) {
        cannotWatch(from, e.message);
      }
      return;
    }
    const error = withBytes(bytes, (at, length) => UTF8ToString(Module._quorevan_check_script(at, length)));
    if (error !== '') {
      pendingScript = null;
      detail.textContent = `cannot watch ${from}: ${error}`;
      showOverlay('press a key or tap to start');
      return;
    }
    pendingScript = bytes;
    detail.textContent = 'watching ' + from + ': ' +
                         (touchScreen() ? viewerWords : 'Return takes over, space holds, → fast, ← back');
    showOverlay('press a key or tap to watch');
  }

  // --- the recording --------------------------------------------------------------------------

  function recording() {
    return UTF8ToString(Module._quorevan_recording());
  }

  function saveRecording(event) {
    if (!ready) return;
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const name = `quorevan-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
                 `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.script`;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([recording()], { type: 'text/plain' }));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    afterClick(event);
  }


  // --- gamepads -------------------------------------------------------------------------------

  // The standard gamepad's buttons in the order of the shared mapping's (SDL's): A B X Y, Back,
  // Guide, Start, the sticks' buttons, the shoulders, the D-pad.
  const padButtonOf = { 0: 0, 1: 1, 2: 2, 3: 3, 8: 4, 16: 5, 9: 6, 10: 7, 11: 8, 4: 9, 5: 10, 12: 11, 13: 12, 14: 13,
                        15: 14 };
  const padsSeen = new Map();
  let padPolling = false;
  // Listening for a pad sets the browser polling the devices sixty times a second. The page
  // listens while it waits for the player (before the run, at the question, the instruction
  // page, the game-over screen) and in play only once a pad has come: a pad that comes in the
  // middle of a game is found at the next screen of the kind.
  let padListening = false;
  let padCame = false;

  function pollPads() {
    if (!running) {
      padPolling = false;
      return;
    }
    let any = false;
    for (const gamepad of navigator.getGamepads ? navigator.getGamepads() : []) {
      if (!gamepad || !gamepad.connected) continue;
      any = true;
      let seen = padsSeen.get(gamepad.index);
      if (seen === undefined) {
        seen = { buttons: [], x: 0, y: 0 };
        padsSeen.set(gamepad.index, seen);
      }
      gamepad.buttons.forEach((button, i) => {
        const down = button.pressed;
        if (padButtonOf[i] === undefined || seen.buttons[i] === down) return;
        seen.buttons[i] = down;
        Module._quorevan_pad_button(gamepad.index, padButtonOf[i], down ? 1 : 0);
        wakeGame();
      });
      const x = Math.round((gamepad.axes[0] || 0) * 32767);
      const y = Math.round((gamepad.axes[1] || 0) * 32767);
      if (x !== seen.x || y !== seen.y) {
        seen.x = x;
        seen.y = y;
        Module._quorevan_pad_stick(gamepad.index, x, y);
        wakeGame();
      }
    }
    padPolling = any;
    if (any) requestAnimationFrame(pollPads);
  }

  function startPadPolling() {
    if (running && padCame && !padPolling) {
      padPolling = true;
      requestAnimationFrame(pollPads);
    }
  }

  function padConnected() {
    padCame = true;
    startPadPolling();
  }

  function padGone(event) {
    padsSeen.delete(event.gamepad.index);
    if (running) Module._quorevan_pad_gone(event.gamepad.index);
  }

  function followPadListening() {
    const wanted = padCame || !running || padShown !== 3;
    if (wanted === padListening) return;
    padListening = wanted;
    if (wanted) {
      window.addEventListener('gamepadconnected', padConnected);
      window.addEventListener('gamepaddisconnected', padGone);
    } else {
      window.removeEventListener('gamepadconnected', padConnected);
      window.removeEventListener('gamepaddisconnected', padGone);
    }
  }

  // --- away: a hidden page, or one without the keyboard ---------------------------------------

  // The game stops where it stands while the page is hidden, or (unless its settings say
  // `pause-on-focus-loss = no`) while another window has the keyboard; its clocks do not see the
  // time between. The page tells it of both; the title says when it stands.
  let focused = true;
  let hidden = false;
  let pausesAway = true;  // the game's choice, as it read it when the run began
  let suspended = false;

  function followSuspension() {
    if (!running) return;
    if (document.hidden !== hidden) {
      hidden = document.hidden;
      if (audio.context !== null) {
        // A resting device stays suspended until the next tone wakes it.
        if (hidden) audio.context.suspend(); else if (!audio.resting) audio.context.resume();
      }
      if (hidden) releaseFingers();
      Module._quorevan_set_hidden(hidden ? 1 : 0);
    }
    const now = hidden || (!focused && pausesAway);
    if (now !== suspended) {
      suspended = now;
      document.title = now ? 'QUOREVAN (suspended)' : 'QUOREVAN';
    }
    if (!now) wakeGame();
  }

  function setFocused(now) {
    if (now === focused) return;
    focused = now;
    if (!now) releaseFingers();
    // Keys held as the page loses the keyboard are up for the game.
    if (running) Module._quorevan_focus(now ? 1 : 0);
    followSuspension();
  }

  // A key or a tap comes only to a page that has the keyboard, whatever events were missed.
  function noteFocus() {
    setFocused(true);
  }

  // --- a phone's manners ----------------------------------------------------------------------

  // The screen kept awake while a game runs or is watched. The browser lets the lock go when the
  // page hides; it is asked for again when the page comes back to a run.
  let wakeLock = null;  // the lock, 'asking', or null
  function followWakeLock() {
    if (!navigator.wakeLock) return;
    const wanted = running && !document.hidden;
    if (wanted && wakeLock === null) {
      wakeLock = 'asking';
      navigator.wakeLock.request('screen').then((lock) => {
        wakeLock = lock;
        lock.addEventListener('release', () => {
          if (wakeLock === lock) wakeLock = null;
        });
        if (!running || document.hidden) followWakeLock();
      }, () => {
        wakeLock = null;  // refused (a battery saver): the screen sleeps as it will
      });
    } else if (!wanted && wakeLock !== null && wakeLock !== 'asking') {
      const lock = wakeLock;
      wakeLock = null;
      lock.release().catch(() => {});
    }
  }

  // The install prompt, offered once from the tools: taken or turned down, it is not offered again.
  const installKey = 'quorevan.install';
  let installPrompt = null;
  function installOffered() {
    try {
      return localStorage.getItem(installKey) !== null;
    } catch (e) {
      return false;
    }
  }
  window.addEventListener('beforeinstallprompt', (event) => {
    event.preventDefault();
    if (installOffered()) return;
    installPrompt = event;
    installButton.classList.remove('gone');
  });
  function installDone(how) {
    installPrompt = null;
    installButton.classList.add('gone');
    try {
      localStorage.setItem(installKey, how);
    } catch (e) {
      // no storage: offered again next time
    }
  }
  installButton.addEventListener('click', (event) => {
    const prompt = installPrompt;
    if (prompt === null) return;
    prompt.prompt();
    prompt.userChoice.then((choice) => installDone(choice.outcome), () => installDone('dismissed'));
    afterClick(event);
  });
  window.addEventListener('appinstalled', () => installDone('accepted'));

  function showHand() {
    handButton.textContent = leftHanded ? 'pad: left hand' : 'pad: right hand';
  }
  handButton.addEventListener('click', (event) => {
    leftHanded = !leftHanded;
    try {
      localStorage.setItem(handKey, leftHanded ? 'left' : 'right');
    } catch (e) {
      // no storage: for as long as the page lasts
    }
    showHand();
    layoutPage();
    afterClick(event);
  });
  showHand();

  // --- the run --------------------------------------------------------------------------------

  function showOverlay(text) {
    message.textContent = text;
    overlay.classList.remove('gone');
  }

  // A new build took over the page's files: a page not yet playing starts again on it.
  let hadWorker = false;
  let newBuild = false;

  function start() {
    if (!ready || running || starting) return;
    starting = true;
    overlay.classList.add('gone');
    focusGame();
    openAudio().then((sound) => {
      if (sound) {
        // A run that ended with the device resting: the new one starts with it playing.
        if (audio.resting) audioRest(false);
        audio.reset();
        audio.base = audio.taken();
      }
      starting = false;
      running = true;
      focused = true;  // the gesture that started it came to this page
      hidden = false;
      suspended = false;
      pausesAway = pauseOnFocusLoss();
      layoutPage();
      followWakeLock();
      showTools();
      followPadListening();
      const script = pendingScript;
      pendingScript = null;
      if (script !== null) withBytes(script, Module._quorevan_watch);
      startPadPolling();
      Module.ccall('quorevan_run', null, ['number', 'number'], [sound ? 1 : 0, testMode ? 1 : 0], { async: true })
        .then(() => {
          running = false;
          suspended = false;
          document.title = 'QUOREVAN';
          padChanged(0);
          layoutPage();
          followWakeLock();
          followPadListening();
          status('');
          showTools();
          detail.textContent = '';
          if (newBuild) {
            location.reload();
            return;
          }
          showOverlay('press a key or tap to play again');
        });
    });
  }

  document.addEventListener('visibilitychange', followSuspension);
  document.addEventListener('visibilitychange', followWakeLock);
  window.addEventListener('blur', () => setFocused(false));
  window.addEventListener('focus', noteFocus);

  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('keyup', onKeyUp);
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) document.body.classList.remove('dragging');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    const file = event.dataTransfer.files[0];
    if (file && file.size > mostScriptBytes) {
      cannotWatch(file.name, tooBig);
    } else if (file) {
      file.arrayBuffer().then((buffer) => watchScript(new Uint8Array(buffer), file.name));
    }
  });
  overlay.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    noteFocus();
    start();
  });
  // A tap off the keys, or the mouse moving, brings the tools back. The tap that brings them
  // back presses none of them, though the click it ends in finds one there.
  let revealingTap = false;
  document.addEventListener('pointerdown', () => {
    revealingTap = toolBars[0].classList.contains('faded');
  }, true);
  document.addEventListener('mousedown', (event) => {
    if (revealingTap && inTools(event.target)) event.preventDefault();  // nor focuses one
  }, true);
  document.addEventListener('click', (event) => {
    if (revealingTap && inTools(event.target)) {
      event.preventDefault();
      event.stopPropagation();
    }
    revealingTap = false;
  }, true);
  stage.addEventListener('pointerdown', (event) => {
    noteFocus();
    if (!inTools(event.target)) showTools();
  });
  window.addEventListener('pointermove', (event) => {
    if (event.pointerType === 'mouse') showTools();
  });
  for (const bar of toolBars) {
    bar.addEventListener('pointerover', (event) => { mouseOverTools = event.pointerType === 'mouse'; });
    bar.addEventListener('pointerout', () => { mouseOverTools = false; });
    bar.addEventListener('focusin', showTools);
  }

  saveButton.addEventListener('click', saveRecording);
  fullButton.addEventListener('click', (event) => {
    toggleFullscreen();
    afterClick(event);
  });
  volumeInput.addEventListener('input', () => {
    setSetting('volume', volumeInput.value);
    showSpeaker();
  });
  let volumeByPointer = false;
  volumeInput.addEventListener('pointerdown', () => { volumeByPointer = true; });
  volumeInput.addEventListener('change', () => {
    if (volumeByPointer) focusGame();
    volumeByPointer = false;
  });
  speakerButton.addEventListener('click', (event) => {
    setSetting('speaker', setting('speaker') === 'pc' ? 'clean' : 'pc');
    showSpeaker();
    afterClick(event);
  });
  soundButton.addEventListener('click', (event) => {
    toggleMute();
    afterClick(event);
  });
  awayButton.addEventListener('click', (event) => {
    setSetting('pause-on-focus-loss', pauseOnFocusLoss() ? 'no' : 'yes');
    showAway();
    afterClick(event);
  });
  window.addEventListener('resize', layoutPage);
  // A line coming or going in the boxes (the watching line, the hall of fame's) takes its room
  // beside the picture, or gives it back.
  let relayout = 0;
  const boxesChanged = new MutationObserver((changes) => {
    // The tools fading or coming back keep their room.
    if (changes.every((c) => c.type === 'attributes' && c.target.classList.contains('tools'))) return;
    cancelAnimationFrame(relayout);
    relayout = requestAnimationFrame(layoutPage);
  });
  for (const box of [chrome, chrome2]) {
    boxesChanged.observe(box, { subtree: true, childList: true, characterData: true, attributes: true,
                                attributeFilter: ['class'] });
  }
  document.addEventListener('fullscreenchange', layoutPage);
  coarsePointer.addEventListener('change', layoutPage);
  watchRatio();
  layoutPage();
  followPadListening();

  // Offline: a service worker keeps the page's files (see sw.js).
  if ('serviceWorker' in navigator) {
    hadWorker = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (!hadWorker) return;
      newBuild = true;
      if (!running && !starting && pendingScript === null) location.reload();
    });
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((e) => {
        console.warn('QUOREVAN: the page will not play offline (' + e.message + ')');
      });
    });
  }

  // --- what a test asks of the page (only with ?test) ------------------------------------------

  function testHooks() {
    const box = (element) => {
      const r = element.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    };
    return {
      running: () => running,
      frames: () => Module._quorevan_test_frames(),
      clock: () => Module._quorevan_test_clock(),
      runTime: () => Module._quorevan_test_run_seconds(),
      awaitingKey: () => Module._quorevan_test_awaiting() === 1,
      gain: () => (audio.gain === null ? null : audio.gain.gain.value),
      // The picture's place in device pixels, and on the page.
      picture: () => place.picture,
      pictureOnPage: () => box(canvas),
      holdAfter: (frame) => Module._quorevan_test_hold_after(frame),
      holding: () => Module._quorevan_test_holding() === 1,
      release: () => Module._quorevan_test_release(),
      screen: () => {
        const at = Module._quorevan_test_screen();
        return at === 0 ? null : Array.from(HEAPU8.subarray(at, at + 64000));
      },
      tones: () => UTF8ToString(Module._quorevan_test_tones()),
      samples: () => {
        const at = Module._quorevan_test_samples() >> 1;
        return Array.from(HEAP16.subarray(at, at + Module._quorevan_test_sample_count()));
      },
      sampleCount: () => Module._quorevan_test_sample_count(),
      audioRunning: () => audio.node !== null && audio.context.state === 'running',
      audioOpen: () => audio.node !== null,
      // Frames of silence the device had to fill in for want of samples.
      unfilled: () => audio.unfilled,
      resting: () => Module._quorevan_test_resting() === 1,
      recording,
      watching,
      // The labels of the touch pad's keys for the screen at hand.
      pad: () => shownPad().map(([label]) => label).join(' '),
      held: () => [...fingers.values()].filter((f) => f.def !== null).map((f) => f.def.label).join(' '),
      notice: () => (notice.classList.contains('gone') ? '' : notice.textContent),
      showPad: (which) => padChanged(which),
      keys: () => [...pad.children].map((b) => ({ label: b.textContent, slot: b.dataset.slot, ...box(b) })),
      tools: () => toolList().map((t) => ({ id: t.id, ...box(t) })),
      boxes: () => [box(chrome), box(chrome2)],
      toolsShown: () => !toolBars[0].classList.contains('faded'),
      fadeTools: () => {
        clearTimeout(fadeTimer);
        fadeTools();
      },
      keysTyped: () => Module._quorevan_test_keys_typed(),
      status: () => statusLine.textContent,
      suspended: () => suspended,
      padListening: () => padListening,
      wakeLocked: () => wakeLock !== null && wakeLock !== 'asking',
      menuPage: () => UTF8ToString(Module._quorevan_menu_page()),
      menuItem: () => UTF8ToString(Module._quorevan_menu_item()),
      menuHall: () => UTF8ToString(Module._quorevan_menu_hall()),
      previews: () => previews,
    };
  }

  window.Module = {
    quorevanPage: { present, sleep, audioTaken, audioPush, audioRest, audioRestart, padChanged, loadSettings,
                    saveSettings, status, choiceMade },
    onRuntimeInitialized() {
      ready = true;
      layoutPage();
      applyVolume();
      showSpeaker();
      showAway();
      if (testMode) window.quorevanTest = testHooks();
      showOverlay('press a key or tap to start');
      let dropped = null;
      try {
        dropped = sessionStorage.getItem(watchKey);
        sessionStorage.removeItem(watchKey);
      } catch (e) {
        // no session storage: nothing was dropped
      }
      // A shared game's link (fame.js) holds its recording; a damaged one is said in one line.
      const shared = window.quorevanFame ? quorevanFame.sharedGame() : null;
      if (dropped !== null) {
        watchScript(Uint8Array.from(dropped, (c) => c.charCodeAt(0)), 'the dropped script');
      } else if (shared !== null) {
        shared.then((text) => watchScript(new TextEncoder().encode(text), 'the shared game'),
                    (e) => { detail.textContent = e.message; });
      } else if (params.has('play')) {
        const url = params.get('play');
        fetch(url).then((response) => {
          if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
          return boundedBytes(response);
        }).then((bytes) => watchScript(bytes, url), (e) => {
          detail.textContent = `cannot watch ${url}: ${e.message}`;
        });
      }
    },
  };
})();
