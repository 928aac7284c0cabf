'use strict';
// The page around the game: the canvas, the speaker through an AudioWorklet, the keys, the
// touch pad, the settings in local storage, a hidden tab's pause. The game itself is
// quorevan.wasm, which calls in here through Module.quorevanPage.

(() => {
  const params = new URLSearchParams(location.search);
  const testMode = params.has('test');
  // As the desktop's --mute: no audio device at all, every wait for sound kept by the clock.
  const mute = params.has('mute');
  const sampleRate = 48000;
  const settingsKey = 'quorevan.settings';

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const pad = document.getElementById('pad');
  const overlay = document.getElementById('overlay');
  const message = document.getElementById('message');
  const detail = document.getElementById('detail');
  const soundButton = document.getElementById('sound');
  const fullButton = document.getElementById('full');
  const saveButton = document.getElementById('save');

  const view = canvas.getContext('2d', { alpha: false, willReadFrequently: testMode });
  // The game's 320x200 picture; then each pixel repeated a whole number of times; then that,
  // stretched smoothly over the picture's place.
  const source = document.createElement('canvas');
  source.width = 320;
  source.height = 200;
  const sourceContext = source.getContext('2d', { alpha: false });
  const picture = sourceContext.createImageData(320, 200);
  const sharp = document.createElement('canvas');
  const sharpContext = sharp.getContext('2d', { alpha: false });
  let layout = null;
  let havePicture = false;

  let ready = false;
  let running = false;
  let starting = false;
  const audio = { context: null, node: null, gain: null, unfilled: 0, base: 0, taken: null, post: null, reset: null };

  // --- settings: the shared `key = value` text, kept in local storage --------------------------

  function loadSettings() {
    try {
      return localStorage.getItem(settingsKey) || '';
    } catch (e) {
      return '';
    }
  }

  function saveSettings(text) {
    try {
      localStorage.setItem(settingsKey, text);
    } catch (e) {
      // Storage may be off (a private window): the settings then last as long as the page.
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

  function setting(key) {
    return withText(key, (at) => UTF8ToString(Module._quorevan_setting(at)));
  }

  function setSetting(key, value) {
    withText(key, (k) => withText(value, (v) => Module._quorevan_set_setting(k, v)));
  }

  // --- the picture ----------------------------------------------------------------------------

  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const box = canvas.getBoundingClientRect();
    const width = Math.max(1, Math.round(box.width * ratio));
    const height = Math.max(1, Math.round(box.height * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    if (!ready) return;
    const at = Module._quorevan_layout(width, height) >> 2;
    const l = HEAP32.subarray(at, at + 6);
    layout = { x: l[0], y: l[1], width: l[2], height: l[3], across: l[4], down: l[5] };
    sharp.width = 320 * layout.across;
    sharp.height = 200 * layout.down;
    draw(true);
  }

  function draw(whole) {
    if (layout === null) return;
    if (whole) {
      view.fillStyle = '#000';
      view.fillRect(0, 0, canvas.width, canvas.height);
    }
    if (!havePicture) return;
    sharpContext.imageSmoothingEnabled = false;
    sharpContext.drawImage(source, 0, 0, sharp.width, sharp.height);
    view.imageSmoothingEnabled = true;
    view.imageSmoothingQuality = 'low';
    view.drawImage(sharp, layout.x, layout.y, layout.width, layout.height);
  }

  // Only the band of rows that changed is drawn, through both steps; the smooth step draws a
  // row more on each side and keeps to the band, so its seams blend as in a whole picture.
  function present(rgba, top, bottom) {
    picture.data.set(HEAPU8.subarray(rgba + top * 1280, rgba + bottom * 1280), top * 1280);
    sourceContext.putImageData(picture, 0, 0, 0, top, 320, bottom - top);
    if (!havePicture || layout === null) {
      havePicture = true;
      draw(false);
      return;
    }
    const from = Math.max(top - 1, 0);
    const to = Math.min(bottom + 1, 200);
    sharpContext.imageSmoothingEnabled = false;
    sharpContext.drawImage(source, 0, from, 320, to - from, 0, from * layout.down, sharp.width, (to - from) * layout.down);
    const scale = layout.height / 200;
    const clipTop = Math.floor(layout.y + top * scale);
    const clipBottom = Math.ceil(layout.y + bottom * scale);
    view.save();
    view.beginPath();
    view.rect(layout.x, clipTop, layout.width, clipBottom - clipTop);
    view.clip();
    view.imageSmoothingEnabled = true;
    view.imageSmoothingQuality = 'low';
    view.drawImage(sharp, 0, from * layout.down, sharp.width, (to - from) * layout.down,
                   layout.x, layout.y + from * scale, layout.width, (to - from) * scale);
    view.restore();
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

  // Opens the audio device inside the player's gesture, which is what lets it play: an
  // AudioWorklet, or where the page may have none (an insecure context, `?audio=script`) the
  // older ScriptProcessor, which plays the same samples from the page's thread.
  function openAudio() {
    if (mute) return Promise.resolve(false);
    if (audio.context !== null) return Promise.resolve(true);
    let context;
    try {
      context = new AudioContext({ sampleRate, latencyHint: 'interactive' });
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

  function soundOn() {
    return setting('sound') !== 'off';
  }

  function applyVolume() {
    const on = soundOn();
    soundButton.textContent = on ? 'sound on' : 'sound off';
    if (audio.gain !== null) audio.gain.gain.value = on ? 1 : 0;
  }

  // --- the touch pad --------------------------------------------------------------------------

  const touchScreen = params.has('pad') || window.matchMedia('(pointer: coarse)').matches;
  // The game's keys for each screen, as [label, what the key types].
  const pads = [
    [],
    [['Y', { text: 'y' }], ['N', { text: 'n' }]],
    [['any key', { text: ' ' }]],
    [['↑', { key: 'ArrowUp' }], ['←', { key: 'ArrowLeft' }], ['→', { key: 'ArrowRight' }],
     ['↓', { key: 'ArrowDown' }], ['fire', { text: ' ' }], ['pause', { text: 'a' }], ['end', { text: '*' }]],
    [['Return', { key: 'Enter' }], ['X', { text: 'x' }]],
  ];
  let padShown = -1;

  function padChanged(which) {
    if (which === padShown) return;
    padShown = which;
    pad.replaceChildren();
    pad.className = 'pad' + which;
    for (const [label, key] of pads[which] || []) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.addEventListener('pointerdown', (event) => {
        event.preventDefault();
        send(key);
      });
      pad.appendChild(button);
    }
  }

  function placePad() {
    stage.classList.toggle('touch', touchScreen);
    stage.classList.toggle('portrait', window.innerHeight > window.innerWidth);
  }

  // --- keys -----------------------------------------------------------------------------------

  function send(key) {
    if (!running) return;
    if (key.text !== undefined) {
      withText(key.text, Module._quorevan_type_text);
    } else {
      withText(key.key, Module._quorevan_press);
    }
    if (wakeSleeper !== null) wakeSleeper();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  function onKeyDown(event) {
    if (event.key === 'F11') {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    // F12 and the browser's own shortcuts stay the browser's.
    if (event.key === 'F12' || event.metaKey || (event.ctrlKey && !event.getModifierState('AltGraph'))) return;
    if (event.altKey && event.key === 'Enter') {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    if (event.target instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ') && running) {
      // A focused tool button would act on these; the game has them instead.
      canvas.focus();
    }
    event.preventDefault();
    if (!running) {
      start();
      return;
    }
    // One character, as the layout typed it; anything else by its name.
    if ([...event.key].length === 1) {
      send({ text: event.key });
    } else {
      send({ key: event.key });
    }
  }

  // --- the run --------------------------------------------------------------------------------

  function showOverlay(text) {
    message.textContent = text;
    overlay.classList.remove('gone');
  }

  function start() {
    if (!ready || running || starting) return;
    starting = true;
    overlay.classList.add('gone');
    canvas.focus();
    openAudio().then((sound) => {
      if (sound) {
        audio.reset();
        audio.base = audio.taken();
      }
      starting = false;
      running = true;
      wake();
      Module.ccall('quorevan_run', null, ['number', 'number'], [sound ? 1 : 0, testMode ? 1 : 0], { async: true })
        .then(() => {
          running = false;
          padChanged(0);
          showOverlay('press a key or tap to play again');
        });
    });
  }

  document.addEventListener('visibilitychange', () => {
    if (!running) return;
    const hidden = document.hidden;
    if (audio.context !== null) {
      if (hidden) audio.context.suspend(); else audio.context.resume();
    }
    Module._quorevan_set_hidden(hidden ? 1 : 0);
    if (!hidden && wakeSleeper !== null) wakeSleeper();
  });

  window.addEventListener('keydown', onKeyDown);
  overlay.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    start();
  });
  fullButton.addEventListener('click', toggleFullscreen);
  soundButton.addEventListener('click', () => {
    setSetting('sound', soundOn() ? 'off' : 'on');
    applyVolume();
    canvas.focus();
  });
  window.addEventListener('resize', () => { placePad(); fitCanvas(); });
  // The tools fade while the game runs and the mouse rests, off the picture's corner.
  let idleTimer = 0;
  function wake() {
    document.body.classList.remove('idle');
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => { if (running) document.body.classList.add('idle'); }, 2500);
  }
  window.addEventListener('pointermove', wake);
  new ResizeObserver(() => fitCanvas()).observe(canvas);

  // --- what a test asks of the page (only with ?test) ------------------------------------------

  function testHooks() {
    return {
      running: () => running,
      frames: () => Module._quorevan_test_frames(),
      clock: () => Module._quorevan_test_clock(),
      gain: () => (audio.gain === null ? null : audio.gain.gain.value),
      pictureOnPage: () => {
        const box = canvas.getBoundingClientRect();
        const ratio = canvas.width / box.width;
        return { left: box.left + layout.x / ratio, top: box.top + layout.y / ratio,
                 right: box.left + (layout.x + layout.width) / ratio,
                 bottom: box.top + (layout.y + layout.height) / ratio };
      },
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
      audioRunning: () => audio.node !== null && audio.context.state === 'running',
      // The canvas's colour at the centre of each source pixel, as 0xRRGGBB, row by row.
      canvasAtPixelCentres: () => {
        const all = view.getImageData(0, 0, canvas.width, canvas.height).data;
        const out = new Array(64000);
        for (let y = 0; y < 200; ++y) {
          const cy = Math.floor(layout.y + ((y + 0.5) * layout.height) / 200);
          for (let x = 0; x < 320; ++x) {
            const cx = Math.floor(layout.x + ((x + 0.5) * layout.width) / 320);
            const i = 4 * (cy * canvas.width + cx);
            out[y * 320 + x] = (all[i] << 16) | (all[i + 1] << 8) | all[i + 2];
          }
        }
        return out;
      },
      layout: () => layout,
    };
  }

  window.Module = {
    quorevanPage: { present, sleep, audioTaken, audioPush, padChanged, loadSettings, saveSettings },
    onRuntimeInitialized() {
      ready = true;
      placePad();
      fitCanvas();
      applyVolume();
      if (testMode) window.quorevanTest = testHooks();
      showOverlay('press a key or tap to start');
    },
  };
})();
