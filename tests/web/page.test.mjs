// NUCLIVO in headless Chromium against the native program: a person types
// two sessions on the page (a reload between them), and every screen waited
// for, the downloaded save and the stored log are the native --batch run's
// of the same keys, pixel for pixel and byte for byte, the screen's text for
// a screen reader its text. A second tab leaves the first one's session alone
// until it takes the session over. A phone types with its soft keyboard and
// the page's key row; the page in one file runs from a file: address; the
// site, served alone, runs offline once loaded. The inventory page decays a
// file with calc's own code as the native nuclivo calc does, byte for byte.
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

// The browser's downloads go into a folder of their own, which this gives.
async function allowDownloads(browser, folder) {
  const downloads = path.join(temporary, folder);
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  return downloads;
}

async function newSession(page, url) {
  await page.goto(url);
  await waitForScreen(page, 'the main menu', nativeRun([]));
}

test('NUCLIVO in the browser is the native program, across a reload', async (t) => {
  const { browser, url } = await openBrowser(t, 'profile');
  const downloads = await allowDownloads(browser, 'downloads');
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
    assert.ok(!fs.readFileSync(singlePage, 'utf8').includes('inventory.html'), 'the file links to a page it has not');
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
  const siteFiles = [
    'index.html', 'inventory.html', 'inventory.js', 'nuclivo-calc.js', 'nuclivo-calc.wasm', 'nuclivo.js', 'nuclivo.png',
    'nuclivo.wasm', 'nuclivo.webmanifest', 'serviceworker.js',
  ];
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
  // The main page's link leads to the inventory page, whose calc runs offline too.
  await Promise.all([page.waitForNavigation(), page.click('a[href="inventory.html"]')]);
  await assertOneResult(page, oneResults[0]);
  assert.deepEqual(problems, []);
});

// The inventory page: a stock file with a screens' key, nuclides, quoted
// fields with a comma and a quote, MMDDYY, YYYY-MM-DD and MM/DD/YYYY dates and
// rows in error; decayed to an MMDDYY date only the MMDDYY rows decay, to a
// Gregorian one only the Gregorian rows.
const stock = Buffer.from(
  'isotope,Activity (mCi),reference_date,location\n' +
    'P,10,010125,"Lab 2, shelf B"\n' +
    'I-131,2.5,120125,"cold room, ""A"""\n' +
    'Tc-99m,40,2025-12-01,hot lab\n' +
    'S-35,abc,12/01/2025,hot lab\n' +
    'Xx-999,1,2025-12-01,bin\n' +
    '32P,0.5,11/15/2025,"bench, left"\n',
);
const stockFile = path.join(temporary, 'stock.csv');
fs.writeFileSync(stockFile, stock);

// The native calc's run with the inventory as stock.csv in a folder of its
// own: its standard output and error, and the files it wrote there.
function nativeCalc(args) {
  const directory = path.join(temporary, `calc-${++runs}`);
  fs.mkdirSync(directory);
  fs.copyFileSync(stockFile, path.join(directory, 'stock.csv'));
  const run = spawnSync(nativeProgram, ['calc', ...args], { cwd: directory, timeout: DeadlineMs });
  assert.notEqual(run.status, null, `the native calc was stopped: ${run.error}`);
  return { stdout: run.stdout, stderr: run.stderr.toString(), file: (name) => fs.readFileSync(path.join(directory, name)) };
}

// The single result's form filled in as a person does, and the native
// arguments of the same calculation.
const oneResults = [
  {
    fields: { 'one-nuclide': 'P-32', 'one-activity': '10', 'one-unit': 'mCi', 'one-days': '30', 'one-to-unit': 'MBq' },
    args: ['--isotope', 'P-32', '--activity', '10', '--unit', 'mCi', '--days', '30', '--to-unit', 'MBq'],
  },
  {
    kind: 'half-life',
    fields: { 'one-nuclide': '8.02d', 'one-activity': '5', 'one-unit': '\u00b5Ci', 'one-from': '010124', 'one-to': '063024' },
    args: ['--half-life', '8.02d', '--activity', '5', '--unit', '\u00b5Ci', '--from', '010124', '--to', '063024'],
  },
  // calc's own refusal, on the page as on the command line.
  { fields: { 'one-nuclide': 'P-32', 'one-activity': '-1', 'one-days': '1' }, args: ['--isotope', 'P-32', '--activity', '-1', '--days', '1'] },
];

async function fillIn(page, fields) {
  for (const [id, text] of Object.entries(fields)) {
    await page.$eval(`#${id}`, (input) => (input.value = ''));
    await page.type(`#${id}`, text);
  }
}

async function assertOneResult(page, { fields, kind = 'isotope', args }) {
  await page.$eval('#one-form', (form) => form.reset());
  await page.select('#one-kind', kind);
  await fillIn(page, fields);
  await page.$eval('#one-problems', (shown) => (shown.textContent = 'not yet'));
  await page.click('#one-form button[type=submit]');
  await waitFor('the result was never shown', () =>
    page.$eval('#one-problems', (shown) => shown.textContent !== 'not yet' || 'not yet'));
  const native = nativeCalc([...args, '--format', 'text']);
  assert.equal(await page.$eval('#one-result', (shown) => shown.value), native.stdout.toString());
  assert.equal(await page.$eval('#one-problems', (shown) => shown.textContent), native.stderr);
}

test('the inventory page decays a file as the native nuclivo calc does', async (t) => {
  const { browser, url } = await openBrowser(t, 'inventory');
  const downloads = await allowDownloads(browser, 'inventory-downloads');
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(`${url}inventory.html`);
  // From here on the page asks the server for nothing (but the browser for
  // its icon): the data stay in it.
  const sent = [];
  page.on('request', (request) => /^(blob|data):|\/nuclivo\.png$/.test(request.url()) || sent.push(request.url()));

  const decayed = async () => {
    await waitFor('the inventory was never decayed', () =>
      page.$eval('#status', (shown) => /rows, \d+ in error/.test(shown.textContent) || shown.textContent));
    await page.$eval('#status', (shown) => (shown.textContent = ''));
  };
  const downloaded = async (button, name) => {
    await page.click(button);
    const file = path.join(downloads, name);
    await waitFor(`${name} was not downloaded`, () => fs.existsSync(file) || 'not yet');
    const bytes = fs.readFileSync(file);
    fs.rmSync(file);
    return bytes;
  };

  await t.test('a dropped file gives the native CSV, its rows in error marked', async () => {
    await page.type('#on', '011526');
    await page.evaluate((bytes) => {
      const dropped = new DataTransfer();
      dropped.items.add(new File([new Uint8Array(bytes)], 'stock.csv', { type: 'text/csv' }));
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true }));
    }, [...stock]);
    await decayed();
    const native = nativeCalc(['--inventory', 'stock.csv', '--on', '011526']);
    assert.deepEqual(await downloaded('#download', 'stock-decayed.csv'), native.stdout);
    assert.equal(await page.$eval('#inventory-problems p', (shown) => shown.textContent), native.stderr);
    const table = await page.$eval('#rows table', (shown) => ({
      caption: shown.caption.textContent,
      heads: [...shown.tHead.rows[0].cells].map((cell) => `${cell.tagName} ${cell.scope} ${cell.textContent}`),
      rows: [...shown.tBodies[0].rows].map((row) => ({
        location: row.cells[4].textContent,
        marked: row.classList.contains('error-row'),
        head: row.cells[0].textContent,
        error: row.cells[row.cells.length - 1].textContent,
      })),
    }));
    assert.equal(table.caption, 'stock.csv decayed to 011526');
    const header = native.stdout.toString().split('\r\n')[0].split(',');
    assert.deepEqual(table.heads, ['Row', ...header].map((name) => `TH col ${name}`));
    assert.deepEqual(
      table.rows.map((row) => row.location),
      ['Lab 2, shelf B', 'cold room, "A"', 'hot lab', 'hot lab', 'bin', 'bench, left'],
    );
    // The rows in error: rows 3 to 6, each with the word Error and calc's reason.
    const reasons = native.stderr.trim().split('\n');
    assert.deepEqual(
      table.rows.map(({ marked, head, error }) => [marked, head, error !== '' && reasons.some((line) => line.endsWith(error))]),
      [1, 2, 3, 4, 5, 6].map((row) => (row >= 3 ? [true, `${row}Error`, true] : [false, `${row}`, false])),
    );
  });

  await t.test('with the totals, another unit and a hold, the native CSV and totals', async () => {
    await fillIn(page, { on: '2026-01-15', 'to-unit': 'MBq', 'release-value': '5' });
    await page.select('#release', 'hold');
    await page.click('#summary');
    await (await page.$('#inventory-file')).uploadFile(stockFile);
    await decayed();
    const native = nativeCalc(
      ['--inventory', 'stock.csv', '--on', '2026-01-15', '--to-unit', 'MBq', '--hold', '5', '--summary', 'totals.csv'],
    );
    assert.deepEqual(await downloaded('#download', 'stock-decayed.csv'), native.stdout);
    assert.deepEqual(await downloaded('#download-summary', 'stock-totals.csv'), native.file('totals.csv'));
    const totals = await page.$eval('#totals table', (shown) =>
      [...shown.tBodies[0].rows].map((row) => [...row.cells].slice(1).map((cell) => cell.textContent).join(',')));
    assert.deepEqual(totals, native.file('totals.csv').toString().trim().split('\r\n').slice(1));
  });

  await t.test('a long inventory shows its first rows and every row in error, and downloads whole', async () => {
    const rows = Array.from({ length: 1500 }, (_, at) => (at === 1399 ? 'P,abc,010125\n' : `P,${at + 1},010125\n`));
    const long = Buffer.from(`isotope,activity,reference_date\n${rows.join('')}`);
    const longFile = path.join(temporary, 'long.csv');
    fs.writeFileSync(longFile, long);
    await fillIn(page, { on: '011526' });
    await page.select('#release', '');
    if (await page.$eval('#summary', (box) => box.checked)) await page.click('#summary');
    await page.$eval('#to-unit', (input) => (input.value = ''));
    await (await page.$('#inventory-file')).uploadFile(longFile);
    await decayed();
    const native = spawnSync(nativeProgram, ['calc', '--inventory', longFile, '--on', '011526'], { timeout: DeadlineMs });
    assert.deepEqual(await downloaded('#download', 'long-decayed.csv'), native.stdout);
    const table = await page.$eval('#rows table', (shown) => ({
      caption: shown.caption.textContent,
      heads: [...shown.tBodies[0].rows].map((row) => row.cells[0].textContent),
    }));
    assert.match(table.caption, /the first 1000 of 1500 rows and every row in error/);
    assert.deepEqual(table.heads, [...Array.from({ length: 1000 }, (_, at) => `${at + 1}`), '1400Error']);
  });

  await t.test('the single result\u2019s form gives the native text', async () => {
    for (const oneResult of oneResults) await assertOneResult(page, oneResult);
  });

  assert.deepEqual(sent, []);
  assert.deepEqual(problems, []);
});
