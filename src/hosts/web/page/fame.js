'use strict';
// The hall of fame in the page: the games kept in local storage (by the game itself, Fame.cpp),
// and "share this game", a link that holds a game's recording deflated into its #watch= part,
// so the page that opens it watches exactly that game with no server in between. The zlib
// form of deflate, for its checksum: a link changed anywhere says so, rather than playing
// some other game.

(() => {
  const fragment = '#watch=';
  // A recording is keys, seldom more than a few hundred kilobytes; a link holding more than
  // this is none of ours.
  const longestRecording = 16 << 20;

  // --- the link ---------------------------------------------------------------------------

  function toBase64Url(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) throw new Error('it holds letters no link of ours has');
    const plain = atob(text.replace(/-/g, '+').replace(/_/g, '/') + '==='.slice((text.length + 3) % 4));
    const bytes = new Uint8Array(plain.length);
    for (let i = 0; i < plain.length; ++i) bytes[i] = plain.charCodeAt(i);
    return bytes;
  }

  async function through(bytes, stream) {
    const out = new Response(new Blob([bytes]).stream().pipeThrough(stream));
    return new Uint8Array(await out.arrayBuffer());
  }

  // Inflates a link's bytes a little at a time, and stops as soon as they pass `most`: a short
  // link can hold gigabytes of zeros, which unpacked whole would take the tab down before any
  // look at its size.
  async function inflated(bytes, most) {
    const stream = new DecompressionStream('deflate');
    const writer = stream.writable.getWriter();
    const reader = stream.readable.getReader();
    const slice = 1024;  // deflate packs at most about a thousand to one: a megabyte out, at most
    let stopped = false;
    const feeding = (async () => {
      for (let at = 0; at < bytes.length && !stopped; at += slice) {
        await writer.ready;
        if (!stopped) await writer.write(bytes.subarray(at, at + slice));
      }
      if (!stopped) await writer.close();
    })();
    // Its fault is the reader's too, and said there.
    feeding.catch(() => {});
    const parts = [];
    let size = 0;
    for (;;) {
      let step;
      try {
        step = await reader.read();
      } catch (e) {
        stopped = true;
        throw new Error('it does not unpack');
      }
      if (step.done) break;
      size += step.value.length;
      if (size > most) {
        stopped = true;
        reader.cancel().catch(() => {});
        writer.abort().catch(() => {});
        throw new Error('it holds more than a recording');
      }
      parts.push(step.value);
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }

  // The page's own address with the recording as its fragment.
  async function linkFor(recording) {
    const packed = await through(new TextEncoder().encode(recording), new CompressionStream('deflate'));
    return location.origin + location.pathname + fragment + toBase64Url(packed);
  }

  // The recording a link holds; a link cut short or changed is refused in one line.
  async function recordingIn(hash) {
    let bytes;
    try {
      bytes = fromBase64Url(hash.slice(fragment.length));
      if (bytes.length === 0) throw new Error('it holds nothing');
      bytes = await inflated(bytes, longestRecording);
    } catch (e) {
      throw new Error(`this link to a game is damaged (cut short or changed): ${e.message || 'it does not unpack'}`);
    }
    try {
      return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch (e) {
      throw new Error('this link to a game is damaged (cut short or changed): it holds no text');
    }
  }

  // The game the page was opened to watch, if any: a promise of its recording, or null.
  function sharedGame() {
    return location.hash.startsWith(fragment) ? recordingIn(location.hash) : null;
  }

  // A link pasted over the page's own address opens it afresh.
  window.addEventListener('hashchange', () => {
    if (location.hash.startsWith(fragment)) location.reload();
  });

  // --- the hall, as the game keeps it -----------------------------------------------------

  function call(fn, text) {
    if (text === undefined) return UTF8ToString(fn());
    const size = lengthBytesUTF8(text) + 1;
    const at = Module._malloc(size);
    stringToUTF8(text, at, size);
    try {
      return UTF8ToString(fn(at));
    } finally {
      Module._free(at);
    }
  }

  // The best 20, best first: { rank, line, detail, recording }, and a warning should the hall
  // be damaged.
  function rows() {
    const out = { rows: [], warning: '' };
    for (const line of call(Module._quorevan_fame_rows).split('\n')) {
      if (line === '') continue;
      const [rank, text, detail, recording] = line.split('\t');
      if (rank === '!') out.warning = text;
      else out.rows.push({ rank: Number(rank), line: text, detail, recording });
    }
    return out;
  }

  // The hall's share of local storage, in characters: the settings and the rest keep what is
  // left of the few megabytes a page has.
  const storage = { budget: 4 << 20 };
  const prefix = 'quorevan.fame.';

  // For the game (Fame.cpp): 0 written, 1 no room, 2 no storage at all.
  function store(name, text) {
    const key = prefix + name;
    try {
      let used = text.length;
      for (let i = 0; i < localStorage.length; ++i) {
        const other = localStorage.key(i);
        if (other.startsWith(prefix) && other !== key) used += localStorage.getItem(other).length;
      }
      if (used > storage.budget) return 1;
      localStorage.setItem(key, text);
      return 0;
    } catch (e) {
      return e.name === 'QuotaExceededError' || e.code === 22 ? 1 : 2;
    }
  }

  const recording = (name) => call(Module._quorevan_fame_recording, name);
  const lastGame = () => call(Module._quorevan_fame_last_game);

  // --- what the player sees ---------------------------------------------------------------

  const style = document.createElement('style');
  style.textContent = `
    #fame-line { display: flex; flex-wrap: wrap; gap: 6px; align-items: center; font: 13px monospace; color: #ff5;
                 background: #000; border: 1px solid #5ff; padding: 3px 6px; }
    #fame-line.gone { display: none; }
    #fame-line input { flex: 1 1 auto; min-width: 0; font: 12px monospace; color: #5ff; background: #111;
                       border: 1px solid #5ff; }
    #fame-line button { font: 13px monospace; color: #5ff; background: #000; border: 1px solid #5ff; }`;
  document.head.appendChild(style);

  const line = document.createElement('div');
  line.id = 'fame-line';
  line.className = 'gone';
  line.setAttribute('aria-live', 'polite');
  // With the page's tools, beside the picture (page.js finds it the room).
  document.getElementById('chrome2').appendChild(line);
  let lineTimer = 0;

  // One line at the foot of the page: a note for a while, or a link until closed.
  function show(text, link) {
    clearTimeout(lineTimer);
    line.replaceChildren(document.createTextNode(text));
    if (link !== undefined) {
      const box = document.createElement('input');
      box.readOnly = true;
      box.value = link;
      box.setAttribute('aria-label', 'link to this game');
      box.addEventListener('focus', () => box.select());
      const close = document.createElement('button');
      close.type = 'button';
      close.textContent = 'close';
      close.addEventListener('click', () => {
        line.className = 'gone';
        document.getElementById('screen').focus();
      });
      line.append(box, close);
    } else {
      lineTimer = setTimeout(() => { line.className = 'gone'; }, 6000);
    }
    line.className = '';
  }

  const shareButton = document.createElement('button');
  shareButton.id = 'share';
  shareButton.type = 'button';
  shareButton.textContent = 'share game';
  shareButton.title = 'a link that plays back the last game finished here';
  shareButton.disabled = true;
  const tools = document.getElementById('tools');
  tools.insertBefore(shareButton, document.getElementById('full'));

  let latestLink = '';
  async function shareLast() {
    const text = lastGame();
    if (text === '') return '';
    latestLink = await linkFor(text);
    // The phone's share sheet where there is one; the link copied elsewhere, or when the sheet
    // cannot open.
    if (navigator.share) {
      try {
        await navigator.share({ title: 'QUOREVAN', text: 'a game of QUOREVAN', url: latestLink });
        show('shared: ', latestLink);
        return latestLink;
      } catch (e) {
        if (e.name === 'AbortError') {
          show('share this game: ', latestLink);
          return latestLink;
        }
      }
    }
    let copied = false;
    try {
      await navigator.clipboard.writeText(latestLink);
      copied = true;
    } catch (e) {
      // No clipboard here (an insecure page, no permission): the link is there to copy.
    }
    show(copied ? 'link copied: ' : 'share this game: ', latestLink);
    return latestLink;
  }
  shareButton.addEventListener('click', () => {
    shareLast();
    document.getElementById('screen').focus();
  });

  // The game tells of each game it kept (its rank, 0 for none) and once of each trouble.
  function kept(rank, warning) {
    shareButton.disabled = false;
    if (warning !== '') {
      console.warn('QUOREVAN: ' + warning);
      show(warning);
    } else if (rank > 0) {
      show(`hall of fame: number ${rank}`);
    }
  }

  window.quorevanFame = { sharedGame, kept, store, storage, rows, recording, lastGame, linkFor, shareLast,
                          latestLink: () => latestLink, line: () => (line.className === 'gone' ? '' : line.textContent) };
})();
