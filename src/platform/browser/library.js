// The browser's side of the platform, called from C++: GET requests through fetch(), and the
// preference folder kept in IndexedDB through emscripten's IDBFS.

mergeInto(LibraryManager.library, {
  // Requests under way: id -> AbortController. A request taken out of the map says no more.
  $TopkuleFetch: {live: {}},

  topkule_fetch_begin__deps: ['$TopkuleFetch'],
  topkule_fetch_begin: function(id, urlPtr) {
    var url = UTF8ToString(urlPtr);
    var live = TopkuleFetch.live;
    var controller = typeof AbortController != 'undefined' ? new AbortController() : null;
    live[id] = controller;
    var finish = function(status, ok) {
      if (!(id in live)) return;
      delete live[id];
      _topkule_fetch_done(id, status, ok);
    };
    var options = {cache: 'no-store', redirect: 'follow', credentials: 'omit'};
    if (controller) options.signal = controller.signal;
    var begun;
    try {
      begun = fetch(url, options);
    } catch (e) {
      // A malformed address throws at once: the request still ends on a later turn, as any failure.
      setTimeout(function() { finish(0, 0); }, 0);
      return;
    }
    begun.then(function(response) {
      // The body is counted as it arrives, whatever the status; redirects are followed by the browser.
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
          if (part.value.length) _topkule_fetch_progress(id, part.value.length);
          return pump();
        });
      };
      return pump();
    }).catch(function() { finish(0, 0); });
  },

  topkule_fetch_cancel__deps: ['$TopkuleFetch'],
  topkule_fetch_cancel: function(id) {
    var controller = TopkuleFetch.live[id];
    delete TopkuleFetch.live[id];
    if (controller) controller.abort();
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
    // emscripten's own reconcile drops the error of a failed write (its handlers read `this.error`
    // of the wrong object) and waits for ever on a transaction that aborts, as one does when the
    // quota is exceeded. This one reports both, and reports done only once the transaction has
    // completed, that is once the browser has the data.
    reconcile: function(src, dst, callback) {
      var create = [], remove = [];
      Object.keys(src.entries).forEach(function(key) {
        var e = src.entries[key], e2 = dst.entries[key];
        if (!e2 || e['timestamp'].getTime() != e2['timestamp'].getTime()) create.push(key);
      });
      Object.keys(dst.entries).forEach(function(key) {
        if (!src.entries[key]) remove.push(key);
      });
      if (!create.length && !remove.length) return callback(null);

      var settled = false, failure = null;
      var settle = function(err) {
        if (settled) return;
        settled = true;
        callback(err);
      };
      var transaction;
      try {
        var db = src.type === 'remote' ? src.db : dst.db;
        transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      } catch (e) {
        return settle(e);
      }
      var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      var fail = function(err) {
        if (failure) return;
        failure = err || new Error('the write failed');
        try { transaction.abort(); } catch (e) {}
      };
      var step = function(err) { if (err) fail(err); };
      transaction.oncomplete = function() { settle(failure); };
      transaction.onabort = function() { settle(failure || transaction.error || new Error('the write was aborted')); };
      transaction.onerror = function(event) {
        fail(event.target && event.target.error);
        event.preventDefault();
      };
      try {
        // Folders before the files in them; files removed before their folders.
        create.sort().forEach(function(path) {
          if (dst.type === 'local') {
            var request = store.get(path);
            request.onsuccess = function() { IDBFS.storeLocalEntry(path, request.result, step); };
          } else {
            IDBFS.loadLocalEntry(path, function(err, entry) {
              if (err) return fail(err);
              store.put(entry, path);
            });
          }
        });
        remove.sort().reverse().forEach(function(path) {
          if (dst.type === 'local') {
            IDBFS.removeLocalEntry(path, step);
          } else {
            store.delete(path);
          }
        });
      } catch (e) {
        fail(e);
      }
    },
    // Hands the outcome of a load (populate) or a save to C++: the error text or null.
    report: function(populate, err) {
      var text = err ? allocateUTF8(TopkuleStore.describe(err)) : 0;
      _topkule_store_done(populate ? 1 : 0, text);
    },
    sync: function(populate) {
      try {
        FS.syncfs(populate, function(err) { TopkuleStore.report(populate, err); });
      } catch (e) {
        setTimeout(function() { TopkuleStore.report(populate, e); }, 0);
      }
    },
  },

  topkule_store_mount__deps: ['$TopkuleStore', '$IDBFS', '$FS'],
  topkule_store_mount: function(dirPtr) {
    var dir = UTF8ToString(dirPtr);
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
    TopkuleStore.sync(true);
  },

  topkule_store_save__deps: ['$TopkuleStore'],
  topkule_store_save: function() { TopkuleStore.sync(false); },
});
