// The browser's side of the platform, called from C++: GET requests through fetch(), the
// preference folder kept in IndexedDB through emscripten's IDBFS, and when sound may start.

mergeInto(LibraryManager.library, {
  // Requests under way: id -> {abort}. A request taken out of the map says no more.
  $TopkuleFetch: {live: {}},

  // A GET of the address, relative to the page's. It ends as a failure when no answer (its status
  // line and headers) has come within connectMs, or when the body then stands still for idleMs.
  // Only http and https, as on the desktop.
  topkule_fetch_begin__deps: ['$TopkuleFetch'],
  topkule_fetch_begin: function(id, urlPtr, connectMs, idleMs) {
    var live = TopkuleFetch.live;
    var controller = typeof AbortController != 'undefined' ? new AbortController() : null;
    var timer = null;
    var finish = function(status, ok) {
      if (!(id in live)) return;
      delete live[id];
      clearTimeout(timer);
      _topkule_fetch_done(id, status, ok);
    };
    var giveUpIn = function(ms) {
      clearTimeout(timer);
      timer = setTimeout(function() {
        if (controller) controller.abort();
        finish(0, 0);
      }, Math.max(1, ms));
    };
    live[id] = {
      abort: function() {
        clearTimeout(timer);
        if (controller) controller.abort();
      }
    };
    var begun;
    try {
      var url = new URL(UTF8ToString(urlPtr), document.baseURI);
      if (url.protocol != 'http:' && url.protocol != 'https:') throw new Error('not http or https');
      var options = {cache: 'no-store', redirect: 'follow', credentials: 'omit'};
      if (controller) options.signal = controller.signal;
      giveUpIn(connectMs);
      begun = fetch(url.href, options);
    } catch (e) {
      // A malformed address fails at once: the request still ends on a later turn, as any failure.
      clearTimeout(timer);
      setTimeout(function() { finish(0, 0); }, 0);
      return;
    }
    begun.then(function(response) {
      // The body is counted as it arrives, whatever the status; redirects are followed by the browser.
      if (!(id in live)) return;
      giveUpIn(idleMs);
      if (!response.body) {
        return response.arrayBuffer().then(function(all) {
          if (id in live && all.byteLength) _topkule_fetch_progress(id, all.byteLength);
          finish(response.status, 1);
        });
      }
      var reader = response.body.getReader();
      var pump = function() {
        return reader.read().then(function(part) {
          if (!(id in live)) return reader.cancel();
          if (part.done) return finish(response.status, 1);
          giveUpIn(idleMs);
          if (part.value.length) _topkule_fetch_progress(id, part.value.length);
          return pump();
        });
      };
      return pump();
    }).catch(function() { finish(0, 0); });
  },

  topkule_fetch_cancel__deps: ['$TopkuleFetch'],
  topkule_fetch_cancel: function(id) {
    var request = TopkuleFetch.live[id];
    delete TopkuleFetch.live[id];
    if (request) request.abort();
  },

  // The folder is written to IndexedDB in one transaction per save, so a page closed while a save
  // is under way keeps the folder as it was before that save or after it, never a mix.
  $TopkuleStore__deps: ['$IDBFS', '$FS'],
  $TopkuleStore: {
    describe: function(e) {
      if (!e) return 'unknown error';
      if (e.name || e.message) return (e.name || 'Error') + (e.message ? ': ' + e.message : '');
      return String(e);
    },
    // Loading goes through FS.syncfs, whose reconcile (emscripten's) drops the error of a failed
    // request (its handlers read `this.error` of the wrong object) and waits for ever on a
    // transaction that aborts. This one, used only to load (src is IndexedDB, dst the folder),
    // reports both, and done only once every entry is in the folder.
    reconcile: function(src, dst, callback) {
      var create = Object.keys(src.entries).filter(function(path) {
        var there = dst.entries[path];
        return !there || src.entries[path]['timestamp'].getTime() != there['timestamp'].getTime();
      });
      var remove = Object.keys(dst.entries).filter(function(path) { return !src.entries[path]; });
      if (!create.length && !remove.length) return callback(null);
      var fail = null;
      try {
        var transaction = src.db.transaction([IDBFS.DB_STORE_NAME], 'readonly');
        var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        fail = TopkuleStore.watch(transaction, 'read', callback);
        // Folders before the files in them; files removed before their folders.
        create.sort().forEach(function(path) {
          var request = store.get(path);
          request.onsuccess = function() {
            IDBFS.storeLocalEntry(path, request.result, function(err) { if (err) fail(err); });
          };
        });
        remove.sort().reverse().forEach(function(path) {
          IDBFS.removeLocalEntry(path, function(err) { if (err) fail(err); });
        });
      } catch (e) {
        if (fail) fail(e); else callback(e);
      }
    },
    // Watches a transaction to its end: done(err) once, with the first failure, what the browser
    // says of an abort, or null. The function returned aborts it with an error (or a plain one
    // naming `what`, "read" or "write").
    watch: function(transaction, what, done) {
      var failure = null, settled = false;
      var settle = function(err) {
        if (settled) return;
        settled = true;
        done(err);
      };
      var fail = function(err) {
        if (failure) return;
        failure = err || new Error('the ' + what + ' failed');
        try { transaction.abort(); } catch (e) {}
      };
      transaction.oncomplete = function() { settle(failure); };
      transaction.onabort = function() { settle(failure || transaction.error || new Error('the ' + what + ' was aborted')); };
      transaction.onerror = function(event) {
        fail(event.target && event.target.error);
        event.preventDefault();
      };
      return fail;
    },
    // Hands the outcome of a load (populate) or a save to C++: the error text or null.
    report: function(populate, err) {
      var text = err ? allocateUTF8(TopkuleStore.describe(err)) : 0;
      _topkule_store_done(populate ? 1 : 0, text, TopkuleStore.alone ? 1 : 0);
    },
    // Whether this tab is the one that saves: it holds the site's lock of the folder, which the
    // browser gives one tab at a time and takes back when that tab goes. A tab being reloaded or
    // closed may let go a moment late, so the lock is waited for a little. Without Web Locks (an
    // older browser) a tab cannot tell and saves.
    alone: true,
    lockWaitMs: 1000,
    lockThen: function(dir, then) {
      var locks = typeof navigator != 'undefined' && navigator.locks;
      if (!locks || !locks.request || typeof AbortController == 'undefined') return then();
      var answered = false;
      var answer = function(alone) {
        if (answered) return;
        answered = true;
        TopkuleStore.alone = alone;
        then();
      };
      var waited = new AbortController();
      var timer = setTimeout(function() { waited.abort(); }, TopkuleStore.lockWaitMs);
      try {
        locks.request('topkule ' + dir, {signal: waited.signal}, function(lock) {
          clearTimeout(timer);
          answer(true);
          return new Promise(function() {});  // held for as long as the page lives
        }).catch(function(e) {
          clearTimeout(timer);
          answer(!(e && e.name == 'AbortError'));
        });
      } catch (e) {
        clearTimeout(timer);
        answer(true);
      }
    },
    dir: null,
    // What IndexedDB holds, as of the last load or completed save: path -> modification time.
    remote: null,
    localSet: function() {
      var set = null;
      IDBFS.getLocalSet(FS.lookupPath(TopkuleStore.dir).node.mount, function(err, local) {
        if (err) throw err;
        set = local.entries;
      });
      return set;
    },
    times: function(entries) {
      var times = {};
      Object.keys(entries).forEach(function(path) { times[path] = entries[path]['timestamp'].getTime(); });
      return times;
    },
    // A save issues all its writes at once, in one transaction, and asks the browser to commit it
    // straight away: no read of IndexedDB first (what it holds is known from the last load or save),
    // so a save started as the page is hidden or left is handed over before the page goes.
    save: function() {
      var local, db = IDBFS.dbs[TopkuleStore.dir], transaction;
      try {
        if (!db || !TopkuleStore.remote) throw new Error('the storage was never opened');
        local = TopkuleStore.localSet();
        transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      } catch (e) {
        setTimeout(function() { TopkuleStore.report(false, e); }, 0);
        return;
      }
      var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      var times = TopkuleStore.times(local), remote = TopkuleStore.remote;
      var fail = TopkuleStore.watch(transaction, 'write', function(err) {
        if (!err) TopkuleStore.remote = times;
        TopkuleStore.report(false, err);
      });
      try {
        Object.keys(times).sort().forEach(function(path) {
          if (remote[path] === times[path]) return;
          IDBFS.loadLocalEntry(path, function(err, entry) {
            if (err) throw err;
            store.put(entry, path);
          });
        });
        Object.keys(remote).sort().reverse().forEach(function(path) {
          if (!(path in times)) store.delete(path);
        });
        if (transaction.commit) transaction.commit();
      } catch (e) {
        fail(e);
      }
    },
    // Loads the folder from IndexedDB and reports the outcome.
    mount: function(dir) {
      IDBFS.reconcile = TopkuleStore.reconcile;
      try {
        FS.mkdirTree(dir);
        // Without IndexedDB at all (some private modes) IDBFS would abort the program: the folder
        // stays a plain one in memory and the load reports why.
        if (typeof indexedDB == 'undefined' || !indexedDB) throw new Error('this browser offers no IndexedDB');
        FS.mount(IDBFS, {}, dir);
      } catch (e) {
        setTimeout(function() { TopkuleStore.report(true, e); }, 0);
        return;
      }
      TopkuleStore.dir = dir;
      FS.syncfs(true, function(err) {
        if (!err) {
          try {
            TopkuleStore.remote = TopkuleStore.times(TopkuleStore.localSet());
          } catch (e) {
            err = e;
          }
        }
        TopkuleStore.report(true, err);
      });
    },
  },

  topkule_store_mount__deps: ['$TopkuleStore', '$IDBFS', '$FS'],
  topkule_store_mount: function(dirPtr) {
    var dir = UTF8ToString(dirPtr);
    TopkuleStore.lockThen(dir, function() { TopkuleStore.mount(dir); });
  },

  topkule_store_save__deps: ['$TopkuleStore'],
  topkule_store_save: function() { TopkuleStore.save(); },

  // Browsers let a page make sound only once its user has touched it, clicked or pressed a key:
  // true from the first of these on (the first call starts watching). A later one wakes a sound
  // the browser has suspended. SDL resumes its audio on a first touchstart alone, which is no such
  // gesture; pointerup and touchend are. SDL's Web Audio calls the two helpers named here, which a
  // link leaves out unless something asks for them (emscripten's own SDL port asks the same way).
  $TopkuleSound: {seen: false, watching: false},
  topkule_sound_allowed__deps: ['$TopkuleSound', '$autoResumeAudioContext', '$dynCall'],
  topkule_sound_allowed: function() {
    if (!TopkuleSound.watching) {
      TopkuleSound.watching = true;
      var wake = function() {
        TopkuleSound.seen = true;
        var context = Module['SDL2'] && Module['SDL2'].audioContext;
        if (context && context.state == 'suspended') context.resume();
      };
      ['pointerup', 'touchend', 'mousedown', 'keydown'].forEach(function(name) {
        window.addEventListener(name, wake, {capture: true, passive: true});
      });
    }
    var activation = navigator.userActivation;
    if (activation && activation.hasBeenActive) TopkuleSound.seen = true;
    return TopkuleSound.seen ? 1 : 0;
  },
});
