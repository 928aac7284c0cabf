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
  const statusLine = document.getElementById('status');
  const volumeInput = document.getElementById('volume');
  const speakerButton = document.getElementById('speaker');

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
      const code = 1000 + pad.children.length;
      button.addEventListener('pointerdown', (event) => {
        event.preventDefault();
        button.setPointerCapture(event.pointerId);
        keyDown(code, key);
      });
      for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) {
        button.addEventListener(end, () => keyUp(code));
      }
      pad.appendChild(button);
    }
  }

  function placePad() {
    stage.classList.toggle('touch', touchScreen);
    stage.classList.toggle('portrait', window.innerHeight > window.innerWidth);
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
    // Ctrl+Q is the port's quit.
    const ctrlQ = event.ctrlKey && (event.key === 'q' || event.key === 'Q');
    if (event.key === 'F12' || event.metaKey || (event.ctrlKey && !event.getModifierState('AltGraph') && !ctrlQ)) return;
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
      if (!event.repeat) start();
      return;
    }
    // The port's own keys open its menu, help and pause over a watched script too.
    if (watching() && !portKeys.has(event.key) && !ctrlQ) {
      viewerKey(event, true);
      return;
    }
    // The PC repeats a held key at its own pace: the browser's repeats are left out.
    if (event.repeat) return;
    // One character, as the layout typed it; anything else by its name.
    keyDown(keyCode(event.code), [...event.key].length === 1 ? { text: event.key } : { key: event.key },
            event.ctrlKey && !event.getModifierState('AltGraph'));
  }

  const portKeys = new Set(['Escape', 'F1', 'Pause']);

  // A choice made in the port's menu: shown on the page's own controls; a volume or speaker
  // change sounds a short tone outside the game's sound, which stands still meanwhile.
  function choiceMade(key, value) {
    if (key === 'fullscreen' && (value === 'yes') !== Boolean(document.fullscreenElement)) toggleFullscreen();
    if (key === 'scaling') fitCanvas();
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
    if (watching()) {
      viewerKey(event, false);
      return;
    }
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

  // While a script plays the keys are the viewer's, as on the desktop: → (held) fast, space
  // holds, Return takes over; ← winds back ten seconds.
  function viewerKey(event, down) {
    const commands = { fastOn: 0, fastOff: 1, hold: 2, takeOver: 3, windBack: 4 };
    let command = null;
    if (event.key === 'ArrowRight') command = down ? commands.fastOn : commands.fastOff;
    if (down && !event.repeat) {
      if (event.key === ' ') command = commands.hold;
      if (event.key === 'Enter') command = commands.takeOver;
      if (event.key === 'ArrowLeft') command = commands.windBack;
    }
    if (command === null) return;
    Module._quorevan_viewer(command);
    wakeGame();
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
    detail.textContent = 'watching ' + from + ': Return takes over, space holds, → fast, ← back';
    showOverlay('press a key or tap to watch');
  }

  // --- the recording --------------------------------------------------------------------------

  function recording() {
    return UTF8ToString(Module._quorevan_recording());
  }

  function saveRecording() {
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
    canvas.focus();
  }

  // --- gamepads -------------------------------------------------------------------------------

  // The standard gamepad's buttons in the order of the shared mapping's (SDL's): A B X Y, Back,
  // Guide, Start, the sticks' buttons, the shoulders, the D-pad.
  const padButtonOf = { 0: 0, 1: 1, 2: 2, 3: 3, 8: 4, 16: 5, 9: 6, 10: 7, 11: 8, 4: 9, 5: 10, 12: 11, 13: 12, 14: 13,
                        15: 14 };
  const padsSeen = new Map();
  let padPolling = false;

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
    if (running && !padPolling) {
      padPolling = true;
      requestAnimationFrame(pollPads);
    }
  }

  window.addEventListener('gamepadconnected', startPadPolling);
  window.addEventListener('gamepaddisconnected', (event) => {
    padsSeen.delete(event.gamepad.index);
    if (running) Module._quorevan_pad_gone(event.gamepad.index);
  });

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
        // A run that ended with the device resting: the new one starts with it playing.
        if (audio.resting) audioRest(false);
        audio.reset();
        audio.base = audio.taken();
      }
      starting = false;
      running = true;
      wake();
      const script = pendingScript;
      pendingScript = null;
      if (script !== null) withBytes(script, Module._quorevan_watch);
      startPadPolling();
      Module.ccall('quorevan_run', null, ['number', 'number'], [sound ? 1 : 0, testMode ? 1 : 0], { async: true })
        .then(() => {
          running = false;
          padChanged(0);
          status('');
          detail.textContent = '';
          showOverlay('press a key or tap to play again');
        });
    });
  }

  document.addEventListener('visibilitychange', () => {
    if (!running) return;
    const hidden = document.hidden;
    if (audio.context !== null) {
      // A resting device stays suspended until the next tone wakes it.
      if (hidden) audio.context.suspend(); else if (!audio.resting) audio.context.resume();
    }
    Module._quorevan_set_hidden(hidden ? 1 : 0);
    if (!hidden && wakeSleeper !== null) wakeSleeper();
  });

  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('keyup', onKeyUp);
  // Keys held as the page loses the keyboard are up for the game, which pauses until the page
  // has it again (unless the settings say pause-on-focus-loss = no).
  window.addEventListener('blur', () => {
    if (running) Module._quorevan_focus(0);
  });
  window.addEventListener('focus', () => {
    if (!running) return;
    Module._quorevan_focus(1);
    wakeGame();
  });
  saveButton.addEventListener('click', saveRecording);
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
    start();
  });
  fullButton.addEventListener('click', toggleFullscreen);
  volumeInput.addEventListener('input', () => {
    setSetting('volume', volumeInput.value);
    showSpeaker();
  });
  volumeInput.addEventListener('change', () => canvas.focus());
  speakerButton.addEventListener('click', () => {
    setSetting('speaker', setting('speaker') === 'pc' ? 'clean' : 'pc');
    showSpeaker();
    canvas.focus();
  });
  soundButton.addEventListener('click', () => {
    setSetting('mute', soundOn() ? 'yes' : 'no');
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
      audioOpen: () => audio.node !== null,
      resting: () => Module._quorevan_test_resting() === 1,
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
      recording,
      watching,
      // The labels of the touch pad's keys for the screen at hand.
      pad: () => (pads[padShown] || []).map(([label]) => label).join(' '),
      keysTyped: () => Module._quorevan_test_keys_typed(),
      status: () => statusLine.textContent,
      menuPage: () => UTF8ToString(Module._quorevan_menu_page()),
      previews: () => previews,
    };
  }

  window.Module = {
    quorevanPage: { present, sleep, audioTaken, audioPush, audioRest, audioRestart, padChanged, loadSettings,
                    saveSettings, status, choiceMade },
    onRuntimeInitialized() {
      ready = true;
      placePad();
      fitCanvas();
      applyVolume();
      showSpeaker();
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
