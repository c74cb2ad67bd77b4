// <cellshow-player src="SHOW.DAT">: the web player as an element of any page.
// The player itself is the WebAssembly module built from the same sources as
// cellshow-player; this element gives it a canvas, the keyboard, downloads,
// a line for its report, touch keys on phones and a way to play again.
//
// Attributes:
//   src    the data file's address (fetched); its last part names the file,
//          as the player names its exports after it
//   name   the data file's name, when src does not end in it
//   data   the id of an element holding the data file in base64 (a page
//          that must play from a file opened from disk, where nothing can
//          be fetched)
//   autofocus  the player takes the focus when it starts; without it, only
//          a click (or Tab) gives it the focus, so a page with a field of its
//          own keeps it and is not scrolled to the player
//   whole-page  the player is the page (the one `cellshow web` writes): keys
//          typed anywhere on it that no field or control takes are its
//   label  what a screen reader calls the player (default: the file's name)
// A child of the element (an <img> of the first picture, say) shows until
// the player draws: in link previews, without scripts and while loading.
(function () {
  'use strict';
  const factory = CellshowPlayerModule;
  // An inline script (the one-file page) has no address of its own.
  const here = (document.currentScript && document.currentScript.src) || location.href;
  const kWidth = 720;
  const kHeight = 400;
  const kCellHeight = 16;
  const kColumns = 80;
  const kRows = 25;

  function Base64Bytes(text) {
    const binary = atob(text.replace(/\s+/g, ''));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The WebAssembly module's bytes, when the page carries them inline.
  function InlineWasm() {
    const holder = document.getElementById('cellshow-wasm');
    return holder ? Base64Bytes(holder.textContent) : null;
  }

  // Changed rectangles an animation frame draws one by one; more are drawn
  // as the rows they span.
  const kMaxRects = 256;

  // A picture that comes this long after the canvas last changed goes up at
  // once (a blink phase, the answer to a key); pictures in quicker
  // succession (a fade, a scroll-in) wait for an animation frame and go up
  // together.
  const kQuietMs = 50;

  // The rows that `rects` span, whole, as one rectangle.
  function RowsOf(rects) {
    let top = kHeight;
    let bottom = 0;
    for (const [, y, , height] of rects) {
      top = Math.min(top, y);
      bottom = Math.max(bottom, y + height);
    }
    return [0, top, kWidth, bottom - top];
  }

  // A timer's delay: the browser drops the fraction of a millisecond, and a
  // timer that fired before the player's deadline would only wake it to set
  // another for what is left.
  function WholeMs(ms) {
    return Math.ceil(ms);
  }

  const kWasmFile = 'cellshow-player.wasm';

  // The module's instance from the module the page began to compile as it
  // loaded (`cellshow web`'s page does, in its head: window.cellshowPlayerWasm,
  // null where that failed), or else, as where a server does not call the
  // file application/wasm, from its bytes fetched from `address`.
  async function Instantiate(early, imports, address) {
    const compiled = await Promise.resolve(early).catch(() => null);
    if (compiled) return WebAssembly.instantiate(compiled, imports);
    const response = await fetch(address, {credentials: 'same-origin'});
    if (!response.ok) throw new Error(`${kWasmFile}: ${response.status} ${response.statusText}`);
    return (await WebAssembly.instantiate(await response.arrayBuffer(), imports)).instance;
  }

  // The data file's bytes from the fetch the page began as it loaded
  // (`cellshow web`'s page does, in its head: window.cellshowPlayerData, a
  // promise of {url, bytes}, null where that failed), when it fetched
  // `address`; otherwise null, and the element fetches the file itself.
  async function EarlyData(early, address) {
    const fetched = await Promise.resolve(early).catch(() => null);
    return fetched && fetched.url === address ? new Uint8Array(fetched.bytes) : null;
  }

  // The player's status for a run stopped with Ctrl-Break: no fault of the file.
  const kCtrlBreakStatus = 255;

  const kStyle = `
    :host { display: block; color: #aaa; background: #000; font: 14px/1.4 monospace; }
    .screen { position: relative; outline: none; display: flex; justify-content: center;
              align-items: center; background: #000; }
    .screen.playing { touch-action: pan-x pinch-zoom; }
    .screen:focus-visible { outline: none; }
    /* The focus ring on a box of its own above the canvas, not as the
       screen's outline: an outline takes in its box's children, so every
       change of the canvas would paint and raster the whole screen again. */
    .screen:focus-visible::after { content: ''; position: absolute; inset: 0; pointer-events: none;
                                   border: 2px solid #55f; }
    .screen:fullscreen { width: 100vw; height: 100vh; }
    canvas { display: block; image-rendering: pixelated; image-rendering: crisp-edges; }
    .screen:not(.drawn) canvas, .screen.drawn slot { display: none; }
    ::slotted(img) { display: block; width: var(--screen-width); height: var(--screen-height);
                     image-rendering: pixelated; }
    .unseen { position: absolute; width: 1px; height: 1px; overflow: hidden;
              clip-path: inset(50%); white-space: pre; }
    .report { white-space: pre-wrap; min-height: 1.4em; padding: 4px 8px; }
    .report.error { color: #f55; }
    .end { display: none; padding: 6px 8px; text-align: center; }
    .end.shown { display: block; }
    .damaged { margin: 0 0 6px; color: #f55; }
    .damaged:empty { display: none; }
    button { font: inherit; color: #fff; background: #00a; border: 2px solid #55f;
             padding: 6px 14px; cursor: pointer; }
    .touch { display: none; gap: 4px; padding: 4px; flex-wrap: nowrap; overflow-x: auto;
             justify-content: safe center; }
    @media (pointer: coarse) { .touch { display: flex; } }
    .touch button { flex: 0 0 auto; min-width: 44px; min-height: 44px; padding: 0 6px;
                    touch-action: manipulation; }`;

  // Every key the player answers, for a phone without a keyboard: [label,
  // key name, what a screen reader says].
  const kTouchKeys = [
    ['\u2190', 'ArrowLeft', 'Left'], ['\u2191', 'ArrowUp', 'Up'], ['\u2193', 'ArrowDown', 'Down'],
    ['\u2192', 'ArrowRight', 'Right'], ['PgUp', 'PageUp', 'Page up'],
    ['PgDn', 'PageDown', 'Page down'], ['Home', 'Home', 'Home'], ['End', 'End', 'End'],
    ['Enter', 'Enter', 'Enter'], ['Esc', 'Escape', 'Escape'], ['B', 'b', 'B'], ['T', 't', 'T'],
  ];

  // The named keys the player answers: the cursor and page keys, Enter and
  // Esc. Any other named key (Tab, Backspace, F1 to F12 ...) is the
  // browser's, as is every key with Ctrl, Alt or the Command key but Ctrl-C,
  // Ctrl-Break (the PC's stop), AltGr typing a character and Alt-Enter (full
  // screen): those are how a visitor moves the focus, reloads, finds, prints
  // or goes back, and a presentation has no use for them.
  const kPlayerNamedKeys = new Set([
    'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home', 'End',
    'Enter', 'Escape',
  ]);

  function IsTypedCharacter(key) {
    return [...key].length === 1;
  }

  // Whether the key of `event` is the player's; the rest stay the browser's.
  function IsPlayerKey(event) {
    if (event.metaKey) return false;
    const ctrl = event.ctrlKey;
    const alt = event.altKey;
    const key = event.key;
    if (key === 'Enter' && alt && !ctrl) return true;
    if (ctrl && !alt) {
      return key === 'Cancel' || key === 'Pause' || key.toLowerCase() === 'c';
    }
    if (kPlayerNamedKeys.has(key)) return !ctrl && !alt;
    if (!IsTypedCharacter(key)) return false;
    return ctrl === alt;  // no modifier, or AltGr
  }

  // A control or field of the page that takes keys of its own.
  function TakesKeys(target) {
    return target instanceof Element &&
        target.closest('input, textarea, select, button, a[href], [contenteditable], ' +
                       '[tabindex]') !== null;
  }

  // The mouse and touch as the PC's keys: this side only finds the cell a
  // click is on, counts the wheel's notches and tells a right click, and
  // hands the player each finger as it goes; the player makes taps, swipes
  // and two-finger taps of the fingers (platform/touch_gestures.h) and turns
  // them all into keys (platform/pointer_keys.h), the window's and the
  // terminal's way.
  const kWheelStep = 100;     // CSS pixels of wheel a step: a mouse's notch
  const kWheelLines = 3;      // lines of wheel a step, where it counts lines
  const kPointerPress = 0;    // PointerAction's numbers
  const kPointerCancel = 1;
  const kPointerScroll = 2;
  const kTouchDown = 0;       // a finger's phases, as cellshow_web_touch takes them
  const kTouchMove = 1;
  const kTouchUp = 2;
  const kTouchLost = 3;       // the browser took it (a zoom, a pan)

  class PointerKeys {
    constructor(player) {
      this.player = player;
      this.wheel = 0;
      const screen = player.screen;
      screen.addEventListener('wheel', (event) => this.OnWheel(event), {passive: false});
      screen.addEventListener('contextmenu', (event) => this.OnRightClick(event));
      screen.addEventListener('click', (event) => this.OnClick(event));
      screen.addEventListener('pointerdown', (event) => this.OnTouch(event, kTouchDown));
      screen.addEventListener('pointermove', (event) => this.OnTouch(event, kTouchMove));
      screen.addEventListener('pointerup', (event) => this.OnTouch(event, kTouchUp));
      screen.addEventListener('pointercancel', (event) => this.OnTouch(event, kTouchLost));
    }

    Send(action, column = 0, row = 0, steps = 0, paged = false) {
      this.player.PushPointer(action, column, row, steps, paged);
    }

    OnWheel(event) {
      if (!this.player.playing) return;
      event.preventDefault();
      const pixels = event.deltaMode === 0 ? event.deltaY
                                            : event.deltaY * kWheelStep / kWheelLines;
      if (Math.sign(pixels) !== Math.sign(this.wheel)) this.wheel = 0;
      this.wheel += pixels;
      const paged = event.shiftKey || event.ctrlKey;
      const steps = Math.trunc(this.wheel / kWheelStep);
      if (steps === 0) return;
      this.wheel -= steps * kWheelStep;
      this.Send(kPointerScroll, 0, 0, steps, paged);
    }

    // A finger held still is a tap, however long (OnTouch): the menu the
    // browser would open for it is no Esc.
    OnRightClick(event) {
      if (!this.player.playing) return;
      event.preventDefault();
      if (event.pointerType !== 'touch') this.Send(kPointerCancel);
    }

    // The cell under a point of the canvas, [column, row], or null.
    CellAt(x, y) {
      const box = this.player.canvas.getBoundingClientRect();
      const column = Math.floor((x - box.left) / box.width * kColumns);
      const row = Math.floor((y - box.top) / box.height * kRows);
      if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return null;
      return [column, row];
    }

    // A tap's click is left out: the finger made its own (OnTouch).
    OnClick(event) {
      if (!this.player.playing || event.button !== 0 || event.pointerType === 'touch') return;
      const cell = this.CellAt(event.clientX, event.clientY);
      if (cell) this.Send(kPointerPress, cell[0], cell[1]);
    }

    // A finger where it is on the picture, and the size of a cell there, in
    // CSS pixels.
    OnTouch(event, phase) {
      if (event.pointerType !== 'touch') return;
      const box = this.player.canvas.getBoundingClientRect();
      this.player.PushTouch(phase, event.pointerId, event.clientX - box.left,
                            event.clientY - box.top, box.width / kColumns, box.height / kRows);
    }
  }

  const kServeTheFolder =
      'This page was opened from disk, where the browser fetches nothing: serve its folder ' +
      'over HTTP, or make the page with `cellshow web --single-file` to open it from disk.';

  class CellshowPlayer extends HTMLElement {
    connectedCallback() {
      if (this.shadowRoot) return;
      const root = this.attachShadow({mode: 'open'});
      root.innerHTML = `<style>${kStyle}</style>
        <div class="screen" tabindex="0" part="screen" role="application"
             aria-describedby="rows">
          <slot></slot>
          <canvas width="${kWidth}" height="${kHeight}" part="canvas" aria-hidden="true"></canvas>
          <div class="unseen rows" id="rows"></div>
        </div>
        <div class="unseen said" aria-live="polite"></div>
        <div class="touch" part="touch-keys" role="group" aria-label="Keys"></div>
        <div class="report" role="alert" part="report"></div>
        <div class="end" part="end"><p class="damaged"></p>
          <button type="button" class="again">Play again</button></div>`;
      this.screen = root.querySelector('.screen');
      this.canvas = root.querySelector('canvas');
      // Desynchronized: the canvas hands each change to the browser's
      // compositor itself, and a change drawn outside an animation frame
      // (a blink phase) costs the page no frame of its own: no style, paint
      // or commit of the document, only the canvas's picture passed on.
      this.context = this.canvas.getContext('2d', {alpha: false, desynchronized: true});
      this.reportLine = root.querySelector('.report');
      this.endArea = root.querySelector('.end');
      this.damagedLine = root.querySelector('.damaged');
      this.againButton = root.querySelector('.again');
      this.rowsText = root.querySelector('.rows');
      this.saidText = root.querySelector('.said');
      this.screenRows = [];
      this.highlight = null;  // [row, first, end] of the last highlight seen
      this.keysTaken = 0;  // keys the player has read this run
      this.screen.setAttribute('aria-label', this.getAttribute('label') || this.FileName());
      this.playing = false;
      // What tests and measurements read: the draws, when and of which frame.
      this.drawCount = 0;
      this.lastDrawFrame = 0;
      this.lastDrawRects = [];  // x, y, width, height of each rectangle drawn last
      this.firstDrawTime = null;
      this.lastUpdateTime = -Infinity;  // when the canvas last changed
      this.drawTimes = [];     // canvas updates (animation frames, or at once)
      this.presentTimes = [];  // pictures the player presented
      this.exitStatus = null;
      this.waiting = false;  // the player waits for a key
      this.pending = null;  // rectangles to draw on the next animation frame
      this.keys = [];
      this.wake = null;
      this.screen.addEventListener('keydown', (event) => this.OnKey(event));
      // The player that is the page takes the keys typed anywhere on it that
      // no field or control of the page takes; a player embedded in another
      // page takes only the keys typed while it has the focus.
      if (this.hasAttribute('whole-page')) {
        document.addEventListener('keydown', (event) => {
          const target = event.composedPath()[0];
          if (target === this.screen || event.defaultPrevented || TakesKeys(target)) return;
          this.OnKey(event);
        });
      }
      this.screen.addEventListener('pointerdown', () => this.screen.focus());
      this.pointer = new PointerKeys(this);
      this.screen.addEventListener('dblclick', () => this.ToggleFullScreen());
      this.againButton.addEventListener('click', () => this.Play(true));
      // The touch keys come with the first picture (or the end of the run,
      // or its failure), which need not wait for them.
      this.touchRow = root.querySelector('.touch');
      new ResizeObserver(() => this.Fit()).observe(this);
      document.addEventListener('fullscreenchange', () => this.Fit());
      this.Start().catch((error) => this.Fail(String(error && error.message || error)));
    }

    AddTouchKeys() {
      const row = this.touchRow;
      if (row.childElementCount) return;
      for (const [label, key, spoken] of kTouchKeys) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = label;
        button.setAttribute('aria-label', spoken);
        // A tap sends the key at once and leaves the focus where it was.
        button.addEventListener('pointerdown', (event) => {
          event.preventDefault();
          this.PushKey(key, '', 0);
        });
        // A click without a pointer: the button pressed from the keyboard.
        button.addEventListener('click', (event) => {
          if (event.detail === 0) this.PushKey(key, '', 0);
        });
        row.appendChild(button);
      }
    }

    FileName() {
      const src = this.getAttribute('src');
      if (this.getAttribute('name')) return this.getAttribute('name');
      if (!src) return 'SHOW.DAT';
      const url = new URL(src, document.baseURI);
      return decodeURIComponent(url.pathname.split('/').pop() || 'SHOW.DAT');
    }

    // The largest whole scale that fits the width the page gives (and the
    // screen, in full screen); a smaller screen than 720 pixels scales down.
    Fit() {
      const full = document.fullscreenElement === this.screen;
      const width = full ? window.innerWidth : this.clientWidth || kWidth;
      const height = full ? window.innerHeight : Infinity;
      const fit = Math.min(width / kWidth, height / kHeight);
      const scale = fit >= 1 ? Math.floor(fit) : fit;
      this.canvas.style.width = `${kWidth * scale}px`;
      this.canvas.style.height = `${kHeight * scale}px`;
      this.screen.style.setProperty('--screen-width', this.canvas.style.width);
      this.screen.style.setProperty('--screen-height', this.canvas.style.height);
    }

    ToggleFullScreen() {
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else if (this.screen.requestFullscreen) {
        this.screen.requestFullscreen().catch(() => {});
      }
    }

    // The screen's size comes from the ResizeObserver, whose first call
    // comes before the page is first painted: asking for it here would
    // lay the page out while the player loads, for nothing.
    async Start() {
      this.setAttribute('state', 'loading');
      let module, data;
      try {
        [module, data] = await Promise.all([this.LoadModule(), this.LoadData()]);
      } catch (error) {
        throw this.OpenedFromDisk() ? new Error(kServeTheFolder) : error;
      }
      this.module = module;
      this.data = data;
      this.Play(this.hasAttribute('autofocus'));
    }

    // A page opened from disk that must fetch its parts: browsers fetch
    // nothing from file:// addresses.
    OpenedFromDisk() {
      return location.protocol === 'file:' && !(InlineWasm() && this.getAttribute('data'));
    }

    LoadModule() {
      return new Promise((resolve, reject) => {
        const options = {
          cellshowHost: this.Host(),
          locateFile: (file) => new URL(file, here).href,
          print: () => {},
          printErr: (text) => console.warn('cellshow:', text),
        };
        const inline = InlineWasm();
        const early = window.cellshowPlayerWasm;
        if (inline) {
          options.wasmBinary = inline;
        } else if (early) {
          options.instantiateWasm = (imports, receive) => {
            Instantiate(early, imports, options.locateFile(kWasmFile))
                .then((instance) => receive(instance), reject);
            return {};
          };
        }
        factory(options).then(resolve, reject);
      });
    }

    async LoadData() {
      const inline = this.getAttribute('data');
      const src = this.getAttribute('src');
      let name = this.getAttribute('name');
      if (inline) {
        const holder = document.getElementById(inline);
        if (!holder) throw new Error(`no element with the id "${inline}" holds the data file`);
        return {bytes: Base64Bytes(holder.textContent), name: name || 'SHOW.DAT'};
      }
      if (!src) throw new Error('the element names no data file (src="SHOW.DAT")');
      const url = new URL(src, document.baseURI);
      if (!name) name = decodeURIComponent(url.pathname.split('/').pop() || 'SHOW.DAT');
      const early = await EarlyData(window.cellshowPlayerData, url.href);
      if (early) return {bytes: early, name};
      const response = await fetch(url);
      if (!response.ok) {
        throw new Error(`${src}: ${response.status} ${response.statusText || 'not served'}`);
      }
      return {bytes: new Uint8Array(await response.arrayBuffer()), name};
    }

    // `focus`: the visitor asked for the player (a click on Play again, an
    // autofocus player starting); otherwise the focus stays where it is.
    async Play(focus) {
      if (this.playing) return;
      this.playing = true;
      this.exitStatus = null;
      this.keys = [];
      this.keysTaken = 0;
      this.endArea.classList.remove('shown');
      this.Report('', false);
      this.setAttribute('state', 'playing');
      // While it plays, a vertical swipe over the screen is the player's.
      this.screen.classList.add('playing');
      const module = this.module;
      const size = this.data.bytes.length;
      const pointer = module._malloc(Math.max(size, 1));
      module.HEAPU8.set(this.data.bytes, pointer);
      this.touch = module._cellshow_web_touch_new();  // the run's fingers
      try {
        const run = module.ccall('cellshow_web_play', 'number', ['number', 'number', 'string'],
                                 [pointer, size, this.data.name], {async: true});
        // The focus once the run waits for the first time, its first picture
        // drawn: taking it lays the page out, which that picture need not
        // wait for.
        if (focus) this.screen.focus();
        await run;
      } finally {
        module._free(pointer);
        module._cellshow_web_touch_free(this.touch);
        this.touch = 0;
      }
    }

    // The end of a run: the last picture stays, with a way to play again,
    // and any report as text below it.
    Ended(status, report) {
      // The player's picture goes with the player once this returns: rows
      // still waiting for an animation frame are drawn now, while they are
      // there to be read.
      if (this.pending) this.DrawPending(performance.now());
      this.AddTouchKeys();
      this.playing = false;
      this.screen.classList.remove('playing');
      this.waiting = false;
      this.exitStatus = status;
      this.Report(report, status !== 0);
      this.ShowEnd(status);
      this.setAttribute('state', 'ended');
      this.setAttribute('exit-status', String(status));
      this.dispatchEvent(new CustomEvent('ended', {detail: {status, report}}));
    }

    // Below the last picture: Play again, and for a run the data file
    // stopped, that it is damaged. A run that stopped before it read a key
    // went the only way it can, and would stop again the same way: it is
    // offered no second try.
    ShowEnd(status) {
      const damaged = status !== 0 && status !== kCtrlBreakStatus;
      this.damagedLine.textContent = damaged
          ? `${this.data.name} is damaged: the player could not read all of it.` : '';
      this.againButton.hidden = damaged && this.keysTaken === 0;
      this.endArea.classList.add('shown');
    }

    Fail(text) {
      this.AddTouchKeys();
      this.playing = false;
      this.Report(text, true);
      this.setAttribute('state', 'failed');
    }

    Report(text, error) {
      this.reportLine.textContent = text;
      this.reportLine.classList.toggle('error', error);
    }

    OnKey(event) {
      if (!this.playing || !this.module) return;
      const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) |
                        (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0);
      if (!IsPlayerKey(event)) return;
      const packed = this.KeyBytes(event.key, event.code, modifiers);
      if (packed === 0) return;
      // A key of the player's is the player's while it plays, even where the
      // browser has a use for it (arrows and the page keys scroll).
      event.preventDefault();
      event.stopPropagation();
      if (packed === -1) {
        this.ToggleFullScreen();
        return;
      }
      this.keys.push(packed);
      this.Wake();
    }

    PushPointer(action, column, row, steps, paged) {
      if (!this.playing || !this.module) return;
      this.Queue(this.module._cellshow_web_pointer(action, column, row, steps, paged ? 1 : 0));
    }

    PushTouch(phase, id, x, y, columnWidth, rowHeight) {
      if (!this.playing || !this.touch) return;
      this.Queue(this.module._cellshow_web_touch(this.touch, phase, id, x, y, columnWidth,
                                                 rowHeight));
    }

    PushKey(key, code, modifiers) {
      if (!this.playing || !this.module) return;
      this.Queue(this.KeyBytes(key, code, modifiers));
    }

    // A key or pointer event for the player, packed; 0 or less: none.
    Queue(packed) {
      if (packed <= 0) return;
      this.keys.push(packed);
      this.Wake();
    }

    // The player's own reading of a key (frontends/web/browser_keys.h). The
    // export is called directly: the player is asleep in a wait, and ccall
    // would take this call for the end of that wait.
    KeyBytes(key, code, modifiers) {
      const module = this.module;
      const encoder = new TextEncoder();
      const keyBytes = encoder.encode(key.slice(0, 32));
      const codeBytes = encoder.encode(code.slice(0, 32));
      const buffer = module._malloc(keyBytes.length + codeBytes.length + 2);
      module.HEAPU8.set(keyBytes, buffer);
      module.HEAPU8[buffer + keyBytes.length] = 0;
      module.HEAPU8.set(codeBytes, buffer + keyBytes.length + 1);
      module.HEAPU8[buffer + keyBytes.length + 1 + codeBytes.length] = 0;
      const packed = module._cellshow_web_key(buffer, buffer + keyBytes.length + 1, modifiers);
      module._free(buffer);
      return packed;
    }

    Wake() {
      const wake = this.wake;
      this.wake = null;
      if (wake) wake();
    }

    // `rects`: x, y, width and height of each changed rectangle, in pixels.
    Draw(pointer, width, height, rects, frame) {
      this.presentTimes.push(performance.now());
      if (this.presentTimes.length > 2000) this.presentTimes.splice(0, 1000);
      const now = performance.now();
      // The first picture goes up at once, in the preview's place: a wait
      // for the next animation frame would only keep the visitor waiting.
      const atOnce = !this.pending &&
          (this.firstDrawTime === null || now - this.lastUpdateTime >= kQuietMs);
      if (!this.pending) {
        this.pending = {rects: []};
        if (!atOnce) requestAnimationFrame((time) => this.DrawPending(time));
      }
      const pending = this.pending;
      pending.pointer = pointer;
      pending.frame = frame;
      for (let i = 0; i < rects.length; i += 4) pending.rects.push(rects.subarray(i, i + 4));
      // Many small pieces cost more than their rows drawn whole.
      if (pending.rects.length > kMaxRects) pending.rects = [RowsOf(pending.rects)];
      if (atOnce) this.DrawPending(now);
    }

    // Only the rectangles that changed go to the canvas, straight from the
    // player's picture (the image over its memory is made again only when
    // that memory moves or grows): a blink phase draws the blinking cells,
    // and the page repaints no more than them.
    DrawPending(time) {
      // Drawn already, at the end of a run.
      if (!this.pending) return;
      const {pointer, rects, frame} = this.pending;
      this.pending = null;
      const buffer = this.module.HEAPU8.buffer;
      if (!this.picture || this.picture.data.buffer !== buffer || this.picturePointer !== pointer) {
        this.picture = new ImageData(
            new Uint8ClampedArray(buffer, pointer, kWidth * kHeight * 4), kWidth, kHeight);
        this.picturePointer = pointer;
      }
      for (const [x, y, width, height] of rects) {
        this.context.putImageData(this.picture, 0, 0, x, y, width, height);
      }
      this.lastDrawFrame = frame;
      this.lastDrawRects = rects.map((rect) => [...rect]);
      this.lastUpdateTime = performance.now();
      ++this.drawCount;
      if (this.firstDrawTime === null) {
        this.firstDrawTime = performance.now();
        this.screen.classList.add('drawn');
        this.AddTouchKeys();
      }
      this.drawTimes.push(time);
      if (this.drawTimes.length > 2000) this.drawTimes.splice(0, 1000);
    }

    // The screen as text, for screen readers: every row in the player's
    // description, and what changed said aloud: the cells the highlight
    // moved to (row `row`, columns `first` to `end`), or else the rows that
    // are new on the screen (a page's rows as they scroll in, a new picture).
    Text(joined, row, first, end) {
      const rows = joined.split('\n');
      const before = new Set(this.screenRows.map((line) => line.trim()));
      this.screenRows = rows;
      const lines = this.rowsText.children;
      for (let i = 0; i < rows.length; ++i) {
        if (i >= lines.length) this.rowsText.appendChild(document.createElement('div'));
        if (lines[i].textContent !== rows[i]) lines[i].textContent = rows[i];
      }
      let said = '';
      this.highlight = row >= 0 && row < rows.length ? [row, first, end] : null;
      if (this.highlight) {
        // One code point a cell: every glyph of the PC font is one.
        said = [...rows[row]].slice(first, end).join('').trim();
      } else {
        said = rows.map((line) => line.trim())
                   .filter((line) => line && !before.has(line))
                   .join('\n');
      }
      if (said) this.saidText.textContent = said;
    }

    Download(name, bytes) {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
      link.download = name;
      link.style.display = 'none';
      this.shadowRoot.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }

    // What the WebAssembly side calls (frontends/web/browser/web_frontend.cc).
    Host() {
      return {
        draw: (pointer, width, height, rects, frame) =>
            this.Draw(pointer, width, height, rects, frame),
        takeKey: () => {
          if (!this.keys.length) return 0;
          ++this.keysTaken;
          return this.keys.shift();
        },
        text: (rows, row, first, end) => this.Text(rows, row, first, end),
        waitForKey: (timeout) => new Promise((resolve) => {
          if (this.keys.length) {
            resolve();
            return;
          }
          let timer = null;
          this.waiting = true;
          this.wake = () => {
            if (timer !== null) clearTimeout(timer);
            this.waiting = false;
            resolve();
          };
          if (timeout >= 0) {
            timer = setTimeout(() => {
              this.wake = null;
              this.waiting = false;
              resolve();
            }, WholeMs(timeout));
          }
        }),
        sleep: (ms) => new Promise((resolve) => setTimeout(resolve, WholeMs(ms))),
        download: (name, bytes) => this.Download(name, bytes),
        ended: (status, report) => this.Ended(status, report),
      };
    }
  }

  function Define() {
    if (!customElements.get('cellshow-player')) customElements.define('cellshow-player', CellshowPlayer);
  }

  // A page that began to compile the module and read the data file as it
  // loaded (window.cellshowPlayerWasm and cellshowPlayerData) gets its
  // players once both are done, or have failed: until then the page's own
  // picture of the player shows, as before any script ran, and the players'
  // setting up does not hold the compile and the read back on the main
  // thread, which the first picture waits for anyway.
  const early = [window.cellshowPlayerWasm, window.cellshowPlayerData].filter(Boolean);
  if (early.length) {
    Promise.all(early.map((begun) => Promise.resolve(begun).catch(() => null))).then(Define);
  } else {
    Define();
  }
})();
