// The page's side of the web front end (web.cpp), run before the program:
// the canvas and its text for assistive technology, the key events (a
// keyboard's, a soft keyboard's and the key row's), the waits, the beep, and
// the program's files, which live in the browser's localStorage so that a
// reload keeps them.
// One tab of the page at a time runs the program: the tabs share that
// storage, and a start empties the scratch log.
Module.nuclivo = (() => {
  const storagePrefix = 'nuclivo/';
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const notes = document.getElementById('notes');
  const typing = document.getElementById('typing');
  const screenText = document.getElementById('screen-text');
  const spoken = document.getElementById('spoken');
  const beepHz = 800;
  const beepSeconds = 0.2;
  // Held by the tab that runs the program, from before it reads the stored
  // files until the session ends or moves to another tab; the channel is how
  // a tab that found it held asks for it.
  const sessionLock = 'nuclivo-session';
  const guarded = 'locks' in navigator && 'BroadcastChannel' in window;
  const tabs = guarded ? new BroadcastChannel(sessionLock) : null;

  let started = false;
  let ended = false;
  // The program's wait in progress: woken by any key event, or only by Ctrl+Break.
  let waiting = null;
  let storage = null;
  let scratchLog = '';
  const storedVersions = new Map(); // file name -> the version last stored
  let audio = null;
  let beepEnds = 0;
  let releaseSession = () => {}; // ends this tab's hold of the lock
  let takingOver = null; // this tab's request for the lock, while it waits
  let shownRows = []; // the screen's text, row by row, ends trimmed

  const note = (...parts) => {
    const line = document.createElement('div');
    line.append(...parts);
    notes.append(line);
    return line;
  };

  // Bytes as a string of characters 0 to 255, which localStorage keeps.
  const bytesToText = (bytes) => {
    let text = '';
    for (let at = 0; at < bytes.length; at += 8192)
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
    return text;
  };
  const textToBytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));

  const fileLink = (name, bytes) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    link.textContent = name;
    return link;
  };

  // Plain files of the program's directory, each with its version: a new
  // inode, size or time means new contents.
  const programFiles = () => {
    const files = new Map();
    for (const name of FS.readdir('.')) {
      const status = FS.stat(name);
      if (FS.isFile(status.mode)) files.set(name, `${status.ino}:${status.size}:${status.mtime.getTime()}`);
    }
    return files;
  };

  // Every wait of the program's ends at the next key or at its time.
  const wake = () => {
    if (waiting) waiting.resolve();
  };
  const wait = (milliseconds) =>
    new Promise((resolve) => {
      const timer = milliseconds >= 0 ? setTimeout(() => waiting.resolve(), milliseconds) : null;
      waiting = {
        timer,
        resolve: () => {
          clearTimeout(timer);
          waiting = null;
          resolve();
        },
      };
    });

  const modifiersOf = (event) =>
    (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0) |
    (event.getModifierState('AltGraph') ? 16 : 0);

  // A key pressed, as a keydown event gives it: whether the program took it.
  const pressKey = (code, typed, modifiers) => {
    if (!started || ended) return false;
    const stack = stackSave();
    const codeText = stackAlloc(code.length * 4 + 1);
    stringToUTF8(code, codeText, code.length * 4 + 1);
    const meaning = Module._nuclivoKeyDown(codeText, typed, modifiers);
    stackRestore(stack);
    if (meaning === 0) return false;
    wake();
    return true;
  };

  addEventListener('keydown', (event) => {
    if (event.isComposing) return;
    const characters = [...event.key];
    const typed = characters.length === 1 ? characters[0].codePointAt(0) : 0;
    // A soft keyboard's keys come without their place; the names of those
    // that type nothing (Enter, Backspace) are their codes.
    const code = event.code || (typed ? '' : event.key);
    if (pressKey(code, typed, modifiersOf(event))) event.preventDefault();
  });

  // A soft keyboard types into the unseen field on the screen, which a tap
  // on the screen focuses; what it types goes to the program character by
  // character, and the field is emptied again. Empty, it has nothing for
  // Backspace to delete: soft keyboards send that as a key.
  const Ctrl = 2;
  const typeField = () => {
    const text = typing.value;
    typing.value = '';
    for (const character of text) pressKey('', character.codePointAt(0), 0);
  };
  canvas.addEventListener('click', () => typing.focus());
  typing.addEventListener('input', (event) => event.isComposing || typeField());
  typing.addEventListener('compositionend', typeField);
  // The key row: a press keeps the focus (and the soft keyboard) where it is.
  for (const button of document.querySelectorAll('#keys button')) {
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      const typed = button.dataset.typed ? button.dataset.typed.codePointAt(0) : 0;
      pressKey(button.dataset.code, typed, 'ctrl' in button.dataset ? Ctrl : 0);
    });
  }

  // The program's directory gets the files the last sessions left.
  const loadFiles = () => {
    try {
      storage = localStorage;
      for (let i = 0; i < storage.length; ++i) {
        const key = storage.key(i);
        if (key.startsWith(storagePrefix))
          FS.writeFile(key.slice(storagePrefix.length), textToBytes(storage.getItem(key)));
      }
      programFiles().forEach((version, name) => storedVersions.set(name, version));
    } catch (error) {
      storage = null;
      note('This browser keeps no files for the page: a reload loses the session log.');
    }
  };

  // Keys no longer reach the program, and another tab may start it.
  const stop = (...parts) => {
    ended = true;
    note(...parts).classList.add('current');
    document.body.classList.add('ended');
    releaseSession();
  };

  const sessionEnded = (failure) => {
    if (ended) return; // an abort can follow the end, or itself
    const again = document.createElement('a');
    again.href = '';
    again.textContent = 'Start a new session';
    stop(failure ? `NUCLIVO stopped: ${failure}. ` : 'The session has ended. ', again);
    again.focus();
  };

  // Stores what changed in the program's directory; a changed file but the
  // scratch log is a save, and is downloaded.
  const storeFiles = () => {
    const files = programFiles();
    files.forEach((version, name) => {
      if (storedVersions.get(name) === version) return;
      storedVersions.set(name, version);
      const bytes = FS.readFile(name);
      if (storage) {
        try {
          storage.setItem(storagePrefix + name, bytesToText(bytes));
        } catch (error) {
          note(`The browser's storage for the page is full: ${name} is not kept for a reload.`);
        }
      }
      if (name === scratchLog) return;
      const link = fileLink(name, bytes);
      note('Saved ', link, ' (downloaded).');
      link.click();
    });
    for (const name of [...storedVersions.keys()]) {
      if (files.has(name)) continue;
      storedVersions.delete(name);
      if (storage) storage.removeItem(storagePrefix + name);
    }
  };

  // Another tab takes the session over: this one stores its files and lets
  // the lock go; the program's wait is dropped, so it never resumes to write.
  const moveAway = () => {
    storeFiles();
    if (waiting) clearTimeout(waiting.timer);
    waiting = null;
    stop('The session moved to another tab.');
  };

  // The program starts once this tab holds the lock; its stored files are
  // read only then, after the tab that held it has stored its own. A request
  // another tab's has overtaken gives the lock straight back: it can be
  // granted just as it is aborted.
  const hold = (lock) => {
    if (!lock || (takingOver && takingOver.signal.aborted)) {
      offerTakeOver();
      return undefined;
    }
    takingOver = null;
    document.body.classList.remove('elsewhere');
    const held = new Promise((resolve) => {
      releaseSession = resolve;
    });
    loadFiles();
    removeRunDependency(sessionLock);
    return held;
  };

  const offerTakeOver = () => {
    const button = document.createElement('button');
    button.textContent = 'Use it here';
    const offer = note('NUCLIVO is open in another tab. ', button);
    document.body.classList.add('elsewhere');
    button.addEventListener('click', () => {
      offer.remove();
      takingOver = new AbortController();
      tabs.postMessage('take-over');
      // Aborted when another tab asks after this one: that one gets it.
      navigator.locks.request(sessionLock, { signal: takingOver.signal }, hold).catch(offerTakeOver);
    });
  };

  if (tabs)
    tabs.addEventListener('message', ({ data }) => {
      if (data !== 'take-over') return;
      if (takingOver) takingOver.abort();
      else if (started && !ended) moveAway();
    });

  // Opened from a file the page has no origin of its own, and no locks.
  const runUnguarded = () => {
    const where = location.protocol === 'file:' ? 'Opened from a file' : 'Served without HTTPS';
    note(`${where}, the page cannot keep its tabs apart: a second tab empties this one\u2019s log.`);
    loadFiles();
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS.mkdir('/session');
    FS.chdir('/session');
    if (!guarded) {
      runUnguarded();
      return;
    }
    addRunDependency(sessionLock);
    navigator.locks.request(sessionLock, { ifAvailable: true }, hold).catch(() => {
      runUnguarded();
      removeRunDependency(sessionLock);
    });
  });

  // Served, the site keeps its files for use offline (serviceworker.js).
  if (location.protocol !== 'file:' && 'serviceWorker' in navigator)
    navigator.serviceWorker.register('serviceworker.js').catch(() => {
      // Not kept offline: the page runs as long as the server answers.
    });
  Module.onRuntimeInitialized = () => {
    started = true;
  };

  // The runtime's own failure (the page could not load, say) ends the session too.
  Module.onAbort = (reason) => sessionEnded(`${reason}`);

  return {
    showFrame(rgba, width, height) {
      context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
    },

    // The screen's text, whole for reading, and what changed on it (a
    // prompt's line, a result's lines) said as it comes: the words and
    // numbers of those rows, since lines and blocks say nothing aloud.
    showText(text) {
      const rows = text.split('\n').slice(0, -1).map((row) => row.trimEnd());
      const changed = rows
        .filter((row, at) => row !== shownRows[at])
        .map((row) => row.replace(/[\u2500-\u259f]/g, ' ').trim())
        .filter((row) => /[\p{L}\p{N}]/u.test(row));
      shownRows = rows;
      screenText.textContent = rows.join('\n').trimEnd();
      if (changed.length === 0) return;
      spoken.replaceChildren(...changed.map((row) => Object.assign(document.createElement('div'), { textContent: row })));
    },
    keyEvent: wait,

    beep() {
      try {
        audio = audio || new AudioContext();
        const start = audio.currentTime;
        if (start < beepEnds) return; // one beep at a time
        beepEnds = start + beepSeconds;
        const tone = audio.createOscillator();
        const level = audio.createGain();
        tone.type = 'square';
        tone.frequency.value = beepHz;
        // 5 ms at each end, against clicks.
        level.gain.setValueAtTime(0, start);
        level.gain.linearRampToValueAtTime(0.1, start + 0.005);
        level.gain.setValueAtTime(0.1, beepEnds - 0.005);
        level.gain.linearRampToValueAtTime(0, beepEnds);
        tone.connect(level).connect(audio.destination);
        tone.start(start);
        tone.stop(beepEnds);
      } catch (error) {
        // No sound on this page: the beep is silent.
      }
    },

    storeFiles,

    offerPreviousLog(name) {
      scratchLog = name;
      if (!FS.analyzePath(name).exists) return;
      note('The last session\u2019s log: ', fileLink(name, FS.readFile(name)));
    },

    sessionEnded,
  };
})();
