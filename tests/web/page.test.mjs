// NUCLIVO in headless Chromium against the native program: a person types
// two sessions on the page (a reload between them), and every screen waited
// for, the downloaded save and the stored log are the native --batch run's
// of the same keys, pixel for pixel and byte for byte. A second tab leaves the
// first one's session alone until it takes the session over.
//
//   node tests/web/page.test.mjs SITE_DIR NATIVE_NUCLIVO
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import assert from 'node:assert/strict';
import puppeteer from 'puppeteer-core';

const [site, nativeProgram] = process.argv.slice(2).map((p) => path.resolve(p));
const DeadlineMs = 60000; // for anything the page has to do
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

// The keys: typed text, or a key with the bytes a terminal sends for it.
const key = (name, bytes) => ({ name, bytes });
const Enter = key('Enter', '\r');
const Left = key('ArrowLeft', '\x1b[D');
const End = key('End', '\x1b[F');
const Backspace = key('Backspace', '\x7f');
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
// snapshot before "*Break*", or the last one of a run that ended).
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
  return {
    screen: fs.readFileSync(path.join(snapshots, waited.at(-1))).toString('base64'),
    file: (name) => fs.readFileSync(path.join(directory, name)),
  };
}

// A static server of the site on 127.0.0.1, the .wasm as application/wasm.
function serve(directory) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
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
  return { browser, url: `http://${host}:${server.address().port}/` };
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
    assert.deepEqual(await keysLeftToTheBrowser(page, firstCalculation), []);
    await waitForScreen(page, 'the result', nativeRun(firstCalculation));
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
    await type(page, secondCalculation);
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
