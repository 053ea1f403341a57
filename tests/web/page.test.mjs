// NUCLIVO in headless Chromium against the native program: a person types
// two sessions on the page (a reload between them), and every screen waited
// for, the downloaded save and the stored log are the native --batch run's
// of the same keys, pixel for pixel and byte for byte, the screen's text for
// a screen reader its text. A second tab leaves the first one's session alone
// until it takes the session over. A phone types with its soft keyboard and
// the page's key row; the page in one file runs from a file: address; the
// site, served alone, runs offline once loaded.
//
//   node tests/web/page.test.mjs WEB_BUILD_DIR NATIVE_NUCLIVO
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { pathToFileURL } from 'node:url';
import assert from 'node:assert/strict';
import puppeteer from 'puppeteer-core';

const [webBuild, nativeProgram] = process.argv.slice(2).map((p) => path.resolve(p));
const site = path.join(webBuild, 'site');
const singlePage = path.join(webBuild, 'nuclivo.html');
const DeadlineMs = 60000; // for anything the page has to do
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

// The keys: typed text, or a key with the bytes a terminal sends for it.
const key = (name, bytes) => ({ name, bytes });
const Enter = key('Enter', '\r');
const Left = key('ArrowLeft', '\x1b[D');
const End = key('End', '\x1b[F');
const Backspace = key('Backspace', '\x7f');
// The keys of the page's key row that a soft keyboard lacks, by their codes.
const [Escape, Insert, Delete, Home, Tab, Right, Up, Down, CtrlC] = [
  'Escape', 'Insert', 'Delete', 'Home', 'Tab', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'KeyC',
].map((name) => ({ name }));
// µ as a keyboard that has it types it (AltGr+M on a German one).
const micro = { character: '\u00b5', code: 'KeyM', bytes: '\u00b5' };
const bytesOf = (steps) => steps.map((step) => (typeof step === 'string' ? step : step.bytes)).join('');

// Session 1: a calculation with line editing and a unit typed with µ.
const firstCalculation = ['d', 'p', '12', Left, '0', End, '05', Backspace, Enter, micro, 'Ci', Enter, 't', '14.3', Enter];
// Session 2: the help page, a calculation between two dates, a save (the
// first name refused), quit.
const help = ['h'];
const backFromHelp = [' '];
const secondCalculation = ['d', 'i', '5', Enter, 'mCi', Enter, 'c', '010124', Enter, '063024', Enter];
const save = ['q', 's', 'A*B', Enter, 'RUN1', Enter];
const quit = ['q'];
const leave = ['x'];

const temporary = fs.mkdtempSync(path.join(os.tmpdir(), 'nuclivo-web-'));
process.on('exit', () => fs.rmSync(temporary, { recursive: true, force: true }));
let runs = 0;

// The native program's run of these keys in a directory of its own: its
// files, and the screen it waited on when the keys ran out (the last
// snapshot before "*Break*", or the last one of a run that ended): its
// picture, and its text as rows without their trailing blanks.
function nativeRun(steps) {
  const directory = path.join(temporary, `native-${++runs}`);
  fs.mkdirSync(directory);
  const run = spawnSync(nativeProgram, ['--batch', '--snapshots', 'snapshots'], {
    cwd: directory,
    input: Buffer.from(bytesOf(steps), 'utf8'),
    timeout: DeadlineMs,
  });
  assert.notEqual(run.status, null, `the native run was stopped: ${run.error}`);
  const snapshots = path.join(directory, 'snapshots');
  const screens = fs.readdirSync(snapshots).filter((name) => name.endsWith('.png')).sort();
  const waited = screens.filter((name) => !fs.readFileSync(path.join(snapshots, name.replace('.png', '.txt')), 'utf8').includes('*Break*'));
  const text = fs.readFileSync(path.join(snapshots, waited.at(-1).replace('.png', '.txt')), 'utf8');
  return {
    screen: fs.readFileSync(path.join(snapshots, waited.at(-1))).toString('base64'),
    rows: text.split('\n').slice(0, -1).map((row) => row.trimEnd()),
    file: (name) => fs.readFileSync(path.join(directory, name)),
  };
}

// A static server of the site on 127.0.0.1, the .wasm as application/wasm.
function serve(directory) {
  const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
    '.webmanifest': 'application/manifest+json',
  };
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname.replace(/\/$/, '/index.html');
    fs.readFile(path.join(directory, path.normalize(name)), (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' }).end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function waitFor(what, check) {
  const deadline = Date.now() + DeadlineMs;
  let last;
  for (;;) {
    last = await check();
    if (last === true) return;
    if (Date.now() > deadline) assert.fail(`${what}: ${last}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// '' when the canvas shows the picture of the PNG, else how it differs.
function screenDifference(page, png) {
  return page.evaluate(async (expectedPng) => {
    const pixelsOf = async (source) => {
      const image = new Image();
      image.src = source;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return context.getImageData(0, 0, image.width, image.height);
    };
    const shown = await pixelsOf(document.getElementById('screen').toDataURL('image/png'));
    const expected = await pixelsOf(`data:image/png;base64,${expectedPng}`);
    if (shown.width !== expected.width || shown.height !== expected.height)
      return `the canvas is ${shown.width} x ${shown.height}, the native picture ${expected.width} x ${expected.height}`;
    let differing = 0;
    let first = -1;
    for (let i = 0; i < shown.data.length; i += 4) {
      if (shown.data.subarray(i, i + 4).every((value, at) => value === expected.data[i + at])) continue;
      if (first < 0) first = i / 4;
      ++differing;
    }
    return differing === 0 ? '' : `${differing} pixels differ, the first at x ${first % shown.width}, y ${Math.floor(first / shown.width)}`;
  }, png);
}

async function waitForScreen(page, what, reference) {
  await waitFor(`the page never showed ${what}`, async () => (await screenDifference(page, reference.screen)) || true);
}

// Types as a person does, a key at a time.
async function type(page, steps) {
  const session = await page.createCDPSession();
  for (const step of steps) {
    if (typeof step === 'string') await page.keyboard.type(step, { delay: 40 });
    else if (step.name) await page.keyboard.press(step.name, { delay: 40 });
    else {
      const event = { key: step.character, code: step.code, text: step.character, unmodifiedText: step.character };
      await session.send('Input.dispatchKeyEvent', { type: 'keyDown', ...event });
      await session.send('Input.dispatchKeyEvent', { type: 'keyUp', key: step.character, code: step.code });
    }
  }
  await session.detach();
}

// The bytes behind the page's link to a file.
async function linkedFile(page, name) {
  await waitFor(`the page offers no ${name}`, () =>
    page.evaluate((file) => !!document.querySelector(`a[download="${file}"]`) || 'no link', name));
  const bytes = await page.evaluate(async (file) => {
    const response = await fetch(document.querySelector(`a[download="${file}"]`).href);
    return [...new Uint8Array(await response.arrayBuffer())];
  }, name);
  return Buffer.from(bytes);
}

// Types the steps, and gives the keys the page left to the browser (the
// page's own listener comes first: this one sees what it left).
async function keysLeftToTheBrowser(page, steps) {
  await page.evaluate(() => {
    window.keysLeft = [];
    addEventListener('keydown', (event) => event.defaultPrevented || window.keysLeft.push(event.key));
  });
  await type(page, steps);
  return page.evaluate(() => window.keysLeft);
}

// true when the page's notes say the text, else 'not yet'.
const noteSays = (page, text) =>
  page.evaluate((wanted) => document.getElementById('notes').textContent.includes(wanted) || 'not yet', text);

async function waitForNote(page, text) {
  await waitFor(`the page never said "${text}"`, () => noteSays(page, text));
}

// The page's text of its screen for assistive technology: the whole of it,
// and the rows it last said.
const readerText = (page) =>
  page.evaluate(() => ({
    screen: document.getElementById('screen-text').textContent,
    spoken: [...document.getElementById('spoken').children].map((row) => row.textContent),
  }));
const wholeText = (rows) => rows.join('\n').trimEnd();
// The rows a screen changed, as the page says them: their words and numbers.
const changedRows = (before, after) =>
  after.rows.filter((row, at) => row !== '' && row !== before.rows[at]).map((row) => row.trim());

// The scratch log as the page's storage keeps it (null: not kept).
async function storedLog(page) {
  const text = await page.evaluate(() => localStorage.getItem('nuclivo/nuctemp.dat'));
  return text === null ? null : Buffer.from(text, 'latin1');
}

// The page's button that takes the session over from another tab, pressed
// as a person does, with the page in front.
async function takeOver(page) {
  await page.bringToFront();
  await page.click('#notes button');
}

// A browser of its own profile, and the site's address on 127.0.0.1, or on
// `host` (which the browser resolves to it).
async function openBrowser(t, profile, host = '127.0.0.1') {
  const server = await serve(site);
  const asRoot = process.getuid?.() === 0;
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: [
      ...(asRoot ? ['--no-sandbox'] : []),
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${path.join(temporary, profile)}`,
      ...(host === '127.0.0.1' ? [] : [`--host-resolver-rules=MAP ${host} 127.0.0.1`]),
    ],
  });
  t.after(async () => {
    await browser.close();
    server.close();
  });
  return { browser, server, url: `http://${host}:${server.address().port}/` };
}

async function newSession(page, url) {
  await page.goto(url);
  await waitForScreen(page, 'the main menu', nativeRun([]));
}

test('NUCLIVO in the browser is the native program, across a reload', async (t) => {
  const { browser, url } = await openBrowser(t, 'profile');
  const downloads = path.join(temporary, 'downloads');
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  // Counts the page's timers: a page at rest sets none.
  await page.evaluateOnNewDocument(() => {
    const setTimer = window.setTimeout;
    window.timersSet = 0;
    window.setTimeout = (...rest) => {
      ++window.timersSet;
      return setTimer(...rest);
    };
  });

  await t.test('a calculation shows the native result', async () => {
    await newSession(page, url);
    // The menu is said without its frame: rows of lines and blocks say nothing.
    const { spoken } = await readerText(page);
    assert.ok(spoken.length > 0 && spoken.every((row) => /[\p{L}\p{N}]/u.test(row)), JSON.stringify(spoken));
    assert.deepEqual(await keysLeftToTheBrowser(page, firstCalculation), []);
    await waitForScreen(page, 'the result', nativeRun(firstCalculation));
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('keys')).display), 'none');
  });

  await t.test('a screen reader finds the screen\u2019s text, the result lines said', async () => {
    const result = nativeRun(firstCalculation);
    const { screen, spoken } = await readerText(page);
    assert.equal(screen, wholeText(result.rows));
    const remaining = result.rows.find((row) => row.includes('Activity remaining')).trim();
    assert.ok(spoken.includes(remaining), `"${remaining}" not among the rows said: ${JSON.stringify(spoken)}`);
  });

  await t.test('a reload keeps the log of every record shown', async () => {
    await newSession(page, url);
    assert.deepEqual(await linkedFile(page, 'nuctemp.dat'), nativeRun(firstCalculation).file('nuctemp.dat'));
  });

  await t.test('the help page waits for its key without work', async () => {
    await type(page, help);
    await waitForScreen(page, 'the help page', nativeRun(help));
    await new Promise((resolve) => setTimeout(resolve, 500));
    const before = await page.evaluate(() => window.timersSet);
    await new Promise((resolve) => setTimeout(resolve, 2000));
    assert.equal(await page.evaluate(() => window.timersSet), before, 'timers set while the page waits for a key');
  });

  const secondSession = [...help, ...backFromHelp, ...secondCalculation];
  await t.test('a save downloads the native save', async () => {
    await type(page, backFromHelp);
    // A key typed at a prompt has the prompt's line said, and only that.
    const [atPrompt, typed] = [secondCalculation.slice(0, 2), secondCalculation.slice(2, 3)];
    await type(page, atPrompt);
    const prompt = nativeRun([...help, ...backFromHelp, ...atPrompt]);
    await waitForScreen(page, 'the activity prompt', prompt);
    await type(page, typed);
    const prompted = nativeRun([...help, ...backFromHelp, ...atPrompt, ...typed]);
    await waitForScreen(page, 'the typed activity', prompted);
    assert.deepEqual((await readerText(page)).spoken, changedRows(prompt, prompted));
    await type(page, secondCalculation.slice(3));
    await waitForScreen(page, 'the second result', nativeRun(secondSession));
    await type(page, save);
    const saved = path.join(downloads, 'RUN1.txt');
    await waitFor('RUN1.txt was not downloaded', () => fs.existsSync(saved) || 'not yet');
    assert.deepEqual(fs.readFileSync(saved), nativeRun([...secondSession, ...save]).file('RUN1.txt'));
  });

  await t.test('quit shows the thank-you screen, then the end of the session', async () => {
    const whole = [...secondSession, ...save, ...quit, ...leave];
    await type(page, quit);
    await waitForScreen(page, 'the thank-you screen', nativeRun(whole));
    await type(page, leave);
    await waitForNote(page, 'The session has ended');
    // The last screen and the notes before the end are dimmed; the end's
    // note, its link focused, is what reads as current.
    const looks = await page.evaluate(() => {
      const opacity = (element) => Number(getComputedStyle(element).opacity);
      const notes = [...document.getElementById('notes').children];
      return {
        screen: opacity(document.getElementById('screen')),
        earlierNotes: notes.slice(0, -1).map(opacity),
        current: notes.filter((line) => opacity(line) === 1).map((line) => line.textContent),
        focused: document.activeElement.textContent,
      };
    });
    assert.ok(looks.screen <= 0.5, `the screen's opacity is ${looks.screen}`);
    assert.ok(looks.earlierNotes.length > 0 && looks.earlierNotes.every((opacity) => opacity <= 0.5), `${looks.earlierNotes}`);
    assert.deepEqual(looks.current, ['The session has ended. Start a new session']);
    assert.equal(looks.focused, 'Start a new session');
    await newSession(page, url);
    assert.deepEqual(await linkedFile(page, 'nuctemp.dat'), nativeRun(whole).file('nuctemp.dat'));
  });

  await t.test('Ctrl+C stops the program as Ctrl+Break does', async () => {
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    await waitFor('the page never showed the stop', async () => (await screenDifference(page, nativeRun([]).screen)) !== '' || 'not yet');
    // A key before the report's wait is dropped, as the program drops it.
    await waitFor('the session never ended', async () => {
      await page.keyboard.press('x');
      return noteSays(page, 'The session has ended');
    });
  });

  assert.deepEqual(problems, []);
});

test('a second tab leaves the first tab\u2019s session alone until it takes it over', async (t) => {
  const { browser, url } = await openBrowser(t, 'tabs');
  const first = await browser.newPage();
  const second = await browser.newPage();
  const problems = [];
  for (const page of [first, second]) page.on('pageerror', (error) => problems.push(error.message));
  const calculated = nativeRun(firstCalculation);
  const logOfFirst = calculated.file('nuctemp.dat');

  await t.test('the second tab does not start the program', async () => {
    await first.bringToFront();
    await newSession(first, url);
    await type(first, firstCalculation);
    await waitForScreen(first, 'the result', calculated);
    assert.deepEqual(await storedLog(first), logOfFirst);
    await second.bringToFront();
    await second.goto(url);
    await waitForNote(second, 'NUCLIVO is open in another tab');
    assert.deepEqual(await storedLog(second), logOfFirst);
  });

  await t.test('taking over stops the first tab, its log stored, before the second starts', async () => {
    // Queued before the second tab's own request, this holds the lock between
    // the two sessions: what the storage has then is what the second reads.
    await second.evaluate(() => {
      navigator.locks.request('nuclivo-session', () => {
        window.atHandOver = { log: localStorage.getItem('nuclivo/nuctemp.dat') };
      });
    });
    await takeOver(second);
    await waitFor('the lock never came between the tabs', () =>
      second.evaluate(() => !!window.atHandOver || 'not yet'));
    assert.deepEqual(Buffer.from(await second.evaluate(() => window.atHandOver.log ?? ''), 'latin1'), logOfFirst);
    await waitForScreen(second, 'the main menu', nativeRun([]));
    assert.deepEqual(await linkedFile(second, 'nuctemp.dat'), logOfFirst);
    assert.deepEqual(await storedLog(second), nativeRun([]).file('nuctemp.dat'));

    await waitForNote(first, 'The session moved to another tab');
    await first.bringToFront();
    assert.deepEqual(await keysLeftToTheBrowser(first, ['d']), ['d']);
  });

  await t.test('of two tabs that ask for the session, the later gets it', async () => {
    const third = await browser.newPage();
    third.on('pageerror', (error) => problems.push(error.message));
    const offered = (page) => waitFor('the page offers no take-over', () =>
      page.evaluate(() => !!document.querySelector('#notes button') || 'not yet'));
    await first.goto(url);
    await offered(first);
    await third.goto(url);
    await offered(third);
    // Held here from the second tab's hand-over until both have asked.
    await third.evaluate(() => {
      navigator.locks.request('nuclivo-session', () => new Promise((resolve) => (window.letGo = resolve)));
    });
    await takeOver(first);
    await waitForNote(second, 'The session moved to another tab');
    await waitFor('the lock never came to the third tab', () => third.evaluate(() => !!window.letGo || 'not yet'));
    await takeOver(third);
    await offered(first);
    await third.evaluate(() => window.letGo());
    await waitForScreen(third, 'the main menu', nativeRun([]));
    await offered(first);
  });

  assert.deepEqual(problems, []);
});

// Web Locks are only for secure origins: plain HTTP from a host but this one
// has none, and the page runs as it did before them.
test('over plain HTTP from another host the page runs unguarded, and says so', async (t) => {
  const { browser, url } = await openBrowser(t, 'insecure', 'nuclivo.test');
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await newSession(page, url);
  assert.equal(await page.evaluate(() => isSecureContext), false);
  await waitForNote(page, 'the page cannot keep its tabs apart');
  assert.deepEqual(await storedLog(page), nativeRun([]).file('nuctemp.dat'));
  assert.deepEqual(problems, []);
});

// What a phone's soft keyboard sends: text as it is committed, no key events;
// Enter and Backspace as keys without a place on a keyboard. The rest are
// taps on the page's key row.
const softKeyCodes = { Enter: 13, Backspace: 8 };
async function typeOnPhone(page, steps) {
  const session = await page.createCDPSession();
  for (const step of steps) {
    if (typeof step === 'string' || step.character) await session.send('Input.insertText', { text: step.character ?? step });
    else if (step.name in softKeyCodes) {
      for (const type of ['keyDown', 'keyUp'])
        await session.send('Input.dispatchKeyEvent', { type, key: step.name, windowsVirtualKeyCode: softKeyCodes[step.name] });
    } else {
      const box = await (await page.$(`#keys button[data-code="${step.name}"]`)).boundingBox();
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'typing', `${step.name} took the soft keyboard away`);
    }
    await new Promise((resolve) => setTimeout(resolve, 40));
  }
  await session.detach();
}

test('on a phone the soft keyboard and the key row type as a keyboard does', async (t) => {
  const { browser, url } = await openBrowser(t, 'phone');
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.emulate({
    viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36',
  });
  await newSession(page, url);

  await t.test('the screen takes the whole width at 4:3, the key row under it', async () => {
    const layout = await page.evaluate(() => {
      const screen = document.getElementById('screen').getBoundingClientRect().toJSON();
      const keys = document.getElementById('keys');
      return { screen, keysTop: keys.getBoundingClientRect().top, keysShown: getComputedStyle(keys).display !== 'none' };
    });
    assert.equal(layout.screen.width, 390);
    assert.ok(Math.abs(layout.screen.height - (390 * 3) / 4) < 1, `the screen is ${layout.screen.height} px high`);
    assert.ok(layout.keysShown, 'no key row');
    assert.ok(layout.keysTop >= layout.screen.bottom, 'the key row is not under the screen');
  });

  await t.test('a tap on the screen brings up the soft keyboard', async () => {
    const box = await (await page.$('#screen')).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
  });

  await t.test('a calculation typed on the phone is the native one, its log record too', async () => {
    // Every key of the row on a line then erased, and the calculation.
    const detour = ['9', Home, Delete, Insert, Insert, Tab, Right, Up, Down, Escape];
    const [atActivity, activity] = [firstCalculation.slice(0, 2), firstCalculation.slice(2)];
    await typeOnPhone(page, [...atActivity, ...detour, ...activity]);
    const calculated = nativeRun(firstCalculation);
    await waitForScreen(page, 'the result', calculated);
    assert.deepEqual(await storedLog(page), calculated.file('nuctemp.dat'));
  });

  await t.test('the key row\u2019s Ctrl+C stops the program as Ctrl+Break does', async () => {
    await typeOnPhone(page, [CtrlC]);
    await waitFor('the session never ended', async () => {
      await typeOnPhone(page, ['x']);
      return noteSays(page, 'The session has ended');
    });
  });

  assert.deepEqual(problems, []);
});

test('the page in one file runs opened from a file', async (t) => {
  const { browser } = await openBrowser(t, 'file');
  // Alone in its folder, as an attachment saved or a file on a USB stick.
  const folder = path.join(temporary, 'attachment');
  fs.mkdirSync(folder);
  fs.copyFileSync(singlePage, path.join(folder, 'nuclivo.html'));
  const address = pathToFileURL(path.join(folder, 'nuclivo.html')).href;
  const page = await browser.newPage();
  const problems = [];
  const elsewhere = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('request', (request) => /^(data|blob):/.test(request.url()) || request.url() === address || elsewhere.push(request.url()));

  await t.test('a calculation runs, from the file alone', async () => {
    await page.goto(address);
    await waitForScreen(page, 'the main menu', nativeRun([]));
    await type(page, firstCalculation);
    const calculated = nativeRun(firstCalculation);
    await waitForScreen(page, 'the result', calculated);
    assert.deepEqual(await storedLog(page), calculated.file('nuctemp.dat'));
    assert.deepEqual(elsewhere, [], 'the page loaded files besides itself');
  });

  // As browsers do that give a file no origin of its own.
  await t.test('refused the tabs\u2019 lock, the page runs unguarded, and says so', async () => {
    const refused = await browser.newPage();
    refused.on('pageerror', (error) => problems.push(error.message));
    await refused.evaluateOnNewDocument(() => {
      navigator.locks.request = () => Promise.reject(new DOMException('Access to the Locks API is denied', 'SecurityError'));
    });
    await refused.goto(address);
    await waitForScreen(refused, 'the main menu', nativeRun([]));
    await waitForNote(refused, 'Opened from a file, the page cannot keep its tabs apart');
  });

  assert.deepEqual(problems, []);
});

test('the site, served alone, runs offline once loaded, and installs as an app', async (t) => {
  const siteFiles = ['index.html', 'nuclivo.js', 'nuclivo.png', 'nuclivo.wasm', 'nuclivo.webmanifest', 'serviceworker.js'];
  assert.deepEqual(fs.readdirSync(site).sort(), siteFiles);
  const { browser, server, url } = await openBrowser(t, 'offline');
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await newSession(page, url);
  await waitFor('the service worker never took the page', () =>
    page.evaluate(() => !!navigator.serviceWorker.controller || 'not yet'));
  const cdp = await page.createCDPSession();
  assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);

  server.closeAllConnections();
  server.close();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await newSession(page, url);
  await type(page, firstCalculation);
  await waitForScreen(page, 'the result offline', nativeRun(firstCalculation));
  assert.deepEqual(problems, []);
});
