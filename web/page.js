// The page around the game: checks what the browser offers, downloads the game with a progress bar
// (and a retry when the download fails), hands the URL parameters to the game as its options,
// keeps the browser's offer to install the game for the menu's Install button, asks for storage
// that is kept once the game has progress to lose, pauses the game and says to turn the phone
// upright when it is on its side, and offers the running game to scripts and tests as
// window.topkule:
//
//   await topkule.ready           the first frame has been drawn
//   topkule.state()               the state, as the state file of the desktop program has it
//   topkule.state('view')         its lean form: only the objects in view and those with a tag
//   await topkule.run(text)       runs script lines as a script file would; resolves when done
'use strict';

(function() {
  var cover = document.getElementById('cover');
  var progress = document.getElementById('progress');
  var bar = document.getElementById('progress-bar');
  var message = document.getElementById('message');
  var retry = document.getElementById('retry');
  var canvas = document.getElementById('canvas');

  function show(text, retryLabel, onRetry) {
    cover.classList.remove('gone');
    progress.hidden = true;
    message.textContent = text;
    retry.hidden = !onRetry;
    retry.textContent = retryLabel || 'Try again';
    retry.onclick = onRetry || null;
  }

  function reload() { location.reload(); }

  // The browser's offer to install the game, kept for the menu's Install button: the game asks
  // whether there is one every frame, and a tap on the button makes the browser ask the player.
  var installOffer = null;
  window.addEventListener('beforeinstallprompt', function(e) {
    e.preventDefault();
    installOffer = e;
  });
  window.addEventListener('appinstalled', function() { installOffer = null; });
  function installOffered() { return installOffer != null; }
  function install() {
    var offer = installOffer;
    installOffer = null;
    if (!offer) return;
    offer.prompt();
    if (offer.userChoice) {
      offer.userChoice.then(function(choice) { console.log('topkule: install ' + choice.outcome); });
    }
  }

  // Storage the browser keeps even when the device runs short: asked for once the game has
  // progress to lose (it asks when a coin is first saved, or when it opens on saved progress).
  function keepSaves() {
    var storage = navigator.storage;
    if (!storage || !storage.persist) return;
    var asked = storage.persisted ? storage.persisted() : Promise.resolve(false);
    asked.then(function(kept) { return kept || storage.persist(); })
        .then(function(kept) { console.log('topkule: saves ' + (kept ? 'kept' : 'not kept') + ' when the device runs short of space'); },
              function(e) { console.warn('topkule: cannot ask to keep the saves: ' + e.message); });
  }

  // A phone turned on its side shows the message over the game (page.css) and pauses the run, as
  // a hidden page does; turned upright again, the run stays paused until the player carries on.
  var sideways = window.matchMedia ? window.matchMedia('(orientation: landscape) and (pointer: coarse) and (max-height: 600px)') : null;
  function turned() {
    if (sideways && sideways.matches && window.Module && Module._topkule_page_hidden) Module._topkule_page_hidden();
  }
  if (sideways) {
    if (sideways.addEventListener) sideways.addEventListener('change', turned);
    else if (sideways.addListener) sideways.addListener(turned);
  }

  // The address's parameters are the game's options (?seed=7&scene=market&ads=nofill&autoplay),
  // each handed over as name=value for the game to read through its own table of options. The
  // site's defaults come first, so the address overrides them: the probe asks for the small file
  // served beside the game, since the browser's cross-origin rules would refuse a probe of another
  // site that does not allow it.
  var siteDefaults = ['probe=probe.txt'];
  function options() {
    var args = siteDefaults.slice();
    new URLSearchParams(location.search).forEach(function(value, name) { args.push(name + '=' + value); });
    return args;
  }

  // A replay in the address: #replay= and the replay file, deflated (raw) and in base64url. It is
  // handed to the game as a file of its page's own, as --replay FILE on the desktop; a link that
  // does not decode gives the game an empty file, which it reports in one line before the menu.
  var kReplayFile = '/link.tkr';
  var kMaxReplayBytes = 1 << 20;
  function base64UrlBytes(text) {
    var b64 = text.replace(/-/g, '+').replace(/_/g, '/');
    while (b64.length % 4) b64 += '=';
    var raw = atob(b64), bytes = new Uint8Array(raw.length);
    for (var i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }
  function bytesBase64Url(bytes) {
    var raw = '';
    for (var i = 0; i < bytes.length; i += 0x8000) raw += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(raw).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  // Reads a stream whole, giving up past the bound (a forged link that inflates without end).
  function readAll(stream, limit) {
    var reader = stream.getReader(), parts = [], size = 0;
    function pump() {
      return reader.read().then(function(part) {
        if (part.done) {
          var all = new Uint8Array(size), at = 0;
          parts.forEach(function(p) { all.set(p, at); at += p.length; });
          return all;
        }
        size += part.value.length;
        if (size > limit) {
          reader.cancel();
          throw new Error('the replay in the link is larger than 1 MiB');
        }
        parts.push(part.value);
        return pump();
      });
    }
    return pump();
  }
  function linkedReplay() {
    var m = /^#replay=([A-Za-z0-9_-]*)$/.exec(location.hash);
    if (!m) return Promise.resolve(null);
    if (typeof DecompressionStream != 'function') return Promise.resolve(new Uint8Array(0));
    return Promise.resolve().then(function() {
      var packed = base64UrlBytes(m[1]);
      return readAll(new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw')), kMaxReplayBytes);
    }).catch(function(e) {
      console.warn('replay link: ' + e.message);
      return new Uint8Array(0);
    });
  }
  // The link of a replay file (base64url of its bytes, from the game's Share).
  function replayLink(fileBase64Url) {
    var packed = new Blob([base64UrlBytes(fileBase64Url)]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return readAll(packed, kMaxReplayBytes).then(function(bytes) {
      return location.origin + location.pathname + '#replay=' + bytesBase64Url(bytes);
    });
  }
  function shareReplay(fileBase64Url) {
    replayLink(fileBase64Url).then(function(link) {
      window.topkule.lastReplayLink = link;
      if (navigator.share) return navigator.share({title: 'Topkule', text: 'Watch my climb', url: link});
      if (navigator.clipboard) return navigator.clipboard.writeText(link);
    }).catch(function(e) { console.warn('share: ' + e.message); });
  }

  function webglMissing() {
    try {
      var probe = document.createElement('canvas');
      return !(probe.getContext('webgl') || probe.getContext('experimental-webgl'));
    } catch (e) {
      return true;
    }
  }

  // Downloads one file, reporting its bytes as they arrive; resolves to an ArrayBuffer.
  function download(url, onBytes) {
    return fetch(url).then(function(response) {
      if (!response.ok) throw new Error(url + ': HTTP ' + response.status);
      // A compressed answer's length is not that of the bytes read: the bar then shows no share.
      var size = response.headers.get('Content-Encoding') ? 0 : Number(response.headers.get('Content-Length')) || 0;
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function(all) {
          onBytes(all.byteLength, size || all.byteLength);
          return all;
        });
      }
      var reader = response.body.getReader();
      var parts = [], received = 0;
      function pump() {
        return reader.read().then(function(part) {
          if (part.done) {
            var all = new Uint8Array(received), at = 0;
            parts.forEach(function(p) { all.set(p, at); at += p.length; });
            return all.buffer;
          }
          parts.push(part.value);
          received += part.value.length;
          onBytes(received, size);
          return pump();
        });
      }
      return pump();
    });
  }

  var ready = {};
  var readyPromise = new Promise(function(resolve, reject) { ready.resolve = resolve; ready.reject = reject; });
  var scripts = {};
  // The glue defines the game's functions before its WebAssembly is running: until then a call
  // would throw, so the state is null and a script is refused.
  var runtimeUp = false;

  window.topkule = {
    ready: readyPromise,
    state: function(form) {
      if (!runtimeUp || !window.Module || !Module._topkule_state) return null;
      var text = Module._topkule_state(form === 'view' ? 1 : 0);
      return text ? JSON.parse(Module.UTF8ToString(text)) : null;
    },
    // The link the last Share made (also handed to the share sheet or the clipboard).
    lastReplayLink: null,
    replayLink: function(fileBase64Url) { return replayLink(fileBase64Url); },
    run: function(text) {
      return new Promise(function(resolve, reject) {
        if (!runtimeUp || !window.Module || !Module._topkule_run) return reject(new Error('the game is not running'));
        var id = Module.ccall('topkule_run', 'number', ['string'], [String(text)]);
        if (!id) return reject(new Error(Module.UTF8ToString(Module._topkule_run_error())));
        scripts[id] = resolve;
      });
    },
  };

  function start(wasm, data, linked) {
    var args = options();
    if (linked) args.push('replay=' + kReplayFile);
    window.Module = {
      canvas: canvas,
      arguments: args,
      preRun: [function() {
        if (linked) Module.FS.writeFile(kReplayFile, linked);
      }],
      topkuleShareReplay: shareReplay,
      onRuntimeInitialized: function() { runtimeUp = true; },
      wasmBinary: wasm,
      getPreloadedPackage: function() { return data; },
      print: function(text) { console.log(text); },
      // The game's log lines (stderr) are notes, not errors.
      printErr: function(text) { console.warn(text); },
      setStatus: function() {},
      onAbort: function(what) {
        show('The game stopped: ' + what, 'Reload', reload);
        ready.reject(new Error(String(what)));
      },
      topkuleStarted: function() {
        cover.classList.add('gone');
        canvas.focus();
        performance.mark('topkule-first-frame');
        turned();
        ready.resolve();
      },
      topkuleInstallOffered: installOffered,
      topkuleInstall: install,
      topkuleKeepSaves: keepSaves,
      topkuleFailed: function(text) {
        show('The game cannot start: ' + text, 'Reload', reload);
        ready.reject(new Error(text));
      },
      topkuleEnded: function() { show('Topkule has closed.', 'Play again', reload); },
      topkuleScriptFinished: function(id) {
        var resolve = scripts[id];
        delete scripts[id];
        if (resolve) resolve();
      },
    };
    var script = document.createElement('script');
    script.src = 'topkule.js';
    script.onerror = function() { show('The game could not be loaded.', 'Try again', reload); };
    document.body.appendChild(script);
  }

  function load() {
    show('', null, null);
    progress.hidden = false;
    progress.classList.remove('unknown');
    bar.style.width = '0';
    message.textContent = 'Loading…';
    var got = {wasm: [0, 0], data: [0, 0]};
    function update() {
      var received = got.wasm[0] + got.data[0], total = got.wasm[1] + got.data[1];
      var known = got.wasm[1] > 0 && got.data[1] > 0;
      progress.classList.toggle('unknown', !known);
      if (known) {
        var percent = Math.min(100, Math.round(100 * received / total));
        bar.style.width = percent + '%';
        progress.setAttribute('aria-valuenow', String(percent));
      }
    }
    Promise.all([
      download('topkule.wasm', function(n, size) { got.wasm = [n, size]; update(); }),
      download('topkule.data', function(n, size) { got.data = [n, size]; update(); }),
      linkedReplay(),
    ]).then(function(files) {
      message.textContent = 'Starting…';
      start(files[0], files[1], files[2]);
    }, function(error) {
      console.warn('download failed: ' + error.message);
      show('The game could not be downloaded. Check the connection and try again.', 'Try again', load);
    });
  }

  if (typeof WebAssembly != 'object' || typeof WebAssembly.instantiate != 'function') {
    show('This browser cannot run Topkule: it has no WebAssembly. Try a current browser.');
    return;
  }
  if (webglMissing()) {
    show('This browser cannot draw Topkule: WebGL is switched off or missing. Turn on hardware ' +
         'acceleration or try another browser.');
    return;
  }
  // Kept for offline starts and the home screen; the game runs without it all the same.
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch(function(e) { console.warn('no offline copy: ' + e.message); });
  }
  load();
})();
