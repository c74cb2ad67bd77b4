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
//   autofocus  the player is the page: keys typed anywhere on it are its
(function () {
  'use strict';
  const factory = CellshowPlayerModule;
  // An inline script (the one-file page) has no address of its own.
  const here = (document.currentScript && document.currentScript.src) || location.href;
  const kWidth = 720;
  const kHeight = 400;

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

  const kStyle = `
    :host { display: block; color: #aaa; background: #000; font: 14px/1.4 monospace; }
    .screen { position: relative; outline: none; display: flex; justify-content: center;
              align-items: center; background: #000; }
    .screen:fullscreen { width: 100vw; height: 100vh; }
    canvas { display: block; image-rendering: pixelated; image-rendering: crisp-edges; }
    .report { white-space: pre-wrap; min-height: 1.4em; padding: 4px 8px; }
    .report.error { color: #f55; }
    .end { position: absolute; inset: 0; display: none; align-items: center;
           justify-content: center; }
    .end.shown { display: flex; }
    button { font: inherit; color: #fff; background: #00a; border: 2px solid #55f;
             padding: 6px 14px; cursor: pointer; }
    .touch { display: none; gap: 6px; padding: 6px; justify-content: center; flex-wrap: wrap; }
    @media (pointer: coarse) { .touch { display: flex; } }
    .touch button { min-width: 3em; min-height: 2.6em; touch-action: manipulation; }`;

  const kTouchKeys = [
    ['\u2190', 'ArrowLeft'], ['\u2191', 'ArrowUp'], ['\u2193', 'ArrowDown'],
    ['\u2192', 'ArrowRight'], ['Enter', 'Enter'], ['Esc', 'Escape'], ['B', 'b'], ['T', 't'],
  ];

  class CellshowPlayer extends HTMLElement {
    connectedCallback() {
      if (this.shadowRoot) return;
      const root = this.attachShadow({mode: 'open'});
      root.innerHTML = `<style>${kStyle}</style>
        <div class="screen" tabindex="0" part="screen">
          <canvas width="${kWidth}" height="${kHeight}" part="canvas"></canvas>
          <div class="end"><button type="button" class="again">Play again</button></div>
        </div>
        <div class="touch" part="touch-keys"></div>
        <div class="report" role="status" part="report"></div>`;
      this.screen = root.querySelector('.screen');
      this.canvas = root.querySelector('canvas');
      this.context = this.canvas.getContext('2d', {alpha: false});
      this.reportLine = root.querySelector('.report');
      this.endCover = root.querySelector('.end');
      this.playing = false;
      // What tests and measurements read: the draws, when and of which frame.
      this.drawCount = 0;
      this.lastDrawFrame = 0;
      this.firstDrawTime = null;
      this.drawTimes = [];     // animation frames that drew
      this.presentTimes = [];  // pictures the player presented
      this.exitStatus = null;
      this.waiting = false;  // the player waits for a key
      this.pending = null;  // rows to draw on the next animation frame
      this.keys = [];
      this.wake = null;
      this.screen.addEventListener('keydown', (event) => this.OnKey(event));
      // The player that is the page (autofocus) takes the keys typed
      // anywhere on it that no field of the page takes.
      if (this.hasAttribute('autofocus')) {
        document.addEventListener('keydown', (event) => {
          const target = event.composedPath()[0];
          if (target === this.screen || event.defaultPrevented) return;
          if (target instanceof HTMLElement && target.closest('input, textarea, select, [contenteditable]')) return;
          this.OnKey(event);
        });
      }
      this.screen.addEventListener('pointerdown', () => this.screen.focus());
      this.screen.addEventListener('dblclick', () => this.ToggleFullScreen());
      root.querySelector('.again').addEventListener('click', () => this.Play());
      const touch = root.querySelector('.touch');
      for (const [label, key] of kTouchKeys) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = label;
        button.addEventListener('pointerdown', (event) => {
          event.preventDefault();
          this.PushKey(key, '', 0);
        });
        touch.appendChild(button);
      }
      new ResizeObserver(() => this.Fit()).observe(this);
      document.addEventListener('fullscreenchange', () => this.Fit());
      this.Start().catch((error) => this.Fail(String(error && error.message || error)));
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
    }

    ToggleFullScreen() {
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else if (this.screen.requestFullscreen) {
        this.screen.requestFullscreen().catch(() => {});
      }
    }

    async Start() {
      this.Fit();
      this.Report('Loading\u2026', false);
      const [module, data] = await Promise.all([this.LoadModule(), this.LoadData()]);
      this.module = module;
      this.data = data;
      this.Play();
    }

    LoadModule() {
      const options = {
        cellshowHost: this.Host(),
        locateFile: (file) => new URL(file, here).href,
        print: () => {},
        printErr: (text) => console.warn('cellshow:', text),
      };
      const inline = InlineWasm();
      if (inline) options.wasmBinary = inline;
      return factory(options);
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
      const response = await fetch(url);
      if (!response.ok) {
        throw new Error(`${src}: ${response.status} ${response.statusText || 'not served'}`);
      }
      return {bytes: new Uint8Array(await response.arrayBuffer()), name};
    }

    async Play() {
      if (this.playing) return;
      this.playing = true;
      this.exitStatus = null;
      this.keys = [];
      this.endCover.classList.remove('shown');
      this.Report('', false);
      this.setAttribute('state', 'playing');
      this.screen.focus();
      const module = this.module;
      const size = this.data.bytes.length;
      const pointer = module._malloc(Math.max(size, 1));
      module.HEAPU8.set(this.data.bytes, pointer);
      try {
        await module.ccall('cellshow_web_play', 'number', ['number', 'number', 'string'],
                           [pointer, size, this.data.name], {async: true});
      } finally {
        module._free(pointer);
      }
    }

    // The end of a run: the last picture stays, with a way to play again,
    // and any report as text below it.
    Ended(status, report) {
      // The player's picture goes with the player once this returns: rows
      // still waiting for an animation frame are drawn now, while they are
      // there to be read.
      if (this.pending) this.DrawPending(performance.now());
      this.playing = false;
      this.waiting = false;
      this.exitStatus = status;
      this.Report(report, status !== 0);
      this.endCover.classList.add('shown');
      this.setAttribute('state', 'ended');
      this.setAttribute('exit-status', String(status));
      this.dispatchEvent(new CustomEvent('ended', {detail: {status, report}}));
    }

    Fail(text) {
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
      const packed = this.KeyBytes(event.key, event.code, modifiers);
      if (packed === 0) return;
      // A key of the player's is the player's while it plays, even where the
      // browser has a use for it (arrows scroll, F5 reloads).
      event.preventDefault();
      event.stopPropagation();
      if (packed === -1) {
        this.ToggleFullScreen();
        return;
      }
      this.keys.push(packed);
      this.Wake();
    }

    PushKey(key, code, modifiers) {
      if (!this.playing || !this.module) return;
      const packed = this.KeyBytes(key, code, modifiers);
      if (packed > 0) {
        this.keys.push(packed);
        this.Wake();
      }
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

    Draw(pointer, width, height, y0, y1, frame) {
      this.presentTimes.push(performance.now());
      if (this.presentTimes.length > 2000) this.presentTimes.splice(0, 1000);
      if (!this.pending) {
        this.pending = {y0, y1};
        requestAnimationFrame((time) => this.DrawPending(time));
      } else {
        this.pending.y0 = Math.min(this.pending.y0, y0);
        this.pending.y1 = Math.max(this.pending.y1, y1);
      }
      this.pending.pointer = pointer;
      this.pending.frame = frame;
    }

    DrawPending(time) {
      const {pointer, y0, y1, frame} = this.pending;
      this.pending = null;
      const stride = kWidth * 4;
      const rows = new Uint8ClampedArray(this.module.HEAPU8.buffer, pointer + y0 * stride,
                                         (y1 - y0) * stride);
      this.context.putImageData(new ImageData(rows.slice(), kWidth, y1 - y0), 0, y0);
      this.lastDrawFrame = frame;
      ++this.drawCount;
      if (this.firstDrawTime === null) this.firstDrawTime = performance.now();
      this.drawTimes.push(time);
      if (this.drawTimes.length > 2000) this.drawTimes.splice(0, 1000);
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
        draw: (pointer, width, height, y0, y1, frame) =>
            this.Draw(pointer, width, height, y0, y1, frame),
        takeKey: () => (this.keys.length ? this.keys.shift() : 0),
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
            }, timeout);
          }
        }),
        sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
        download: (name, bytes) => this.Download(name, bytes),
        ended: (status, report) => this.Ended(status, report),
      };
    }
  }

  if (!customElements.get('cellshow-player')) customElements.define('cellshow-player', CellshowPlayer);
})();
