// The inventory page: nuclivo calc itself (nuclivo-calc.wasm, main/webcalc.cpp)
// run on the file the person chose or dropped, with the arguments the command
// line would take. Nothing leaves the page: the file is written into calc's
// in-memory file system, and calc's output is read back from there.
'use strict';

(() => {
  const byId = (id) => document.getElementById(id);
  const status = byId('status');
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  // The folder of the inventory, which keeps its own name so that calc's
  // messages name it as on the command line.
  const folder = '/inventory';
  const summaryPath = '/summary.csv';
  let inventory = null; // { name, bytes }
  let output = { rows: null, summary: null };

  const calc = NuclivoCalc().then((module) => {
    module.FS.mkdir(folder);
    module.FS.chdir(folder);
    return module;
  });

  // calc's run of the arguments: its exit status, standard output and
  // standard error, as bytes.
  async function runCalc(args) {
    const module = await calc;
    const bytes = encoder.encode(args.map((arg) => `${arg}\0`).join(''));
    const memory = module._malloc(bytes.length);
    module.HEAPU8.set(bytes, memory);
    const exitStatus = module._nuclivoCalc(memory, args.length);
    module._free(memory);
    return { exitStatus, stdout: module.FS.readFile('/stdout'), stderr: decoder.decode(module.FS.readFile('/stderr')) };
  }

  // The records of a CSV text: fields in quotes may hold commas, quotes
  // (doubled) and line ends.
  function csvRecords(text) {
    const records = [];
    let record = [];
    let field = '';
    let quoted = false;
    for (let at = 0; at < text.length; ++at) {
      const c = text[at];
      if (quoted) {
        if (c === '"' && text[at + 1] === '"') {
          field += '"';
          ++at;
        } else if (c === '"') quoted = false;
        else field += c;
      } else if (c === '"') quoted = true;
      else if (c === ',') {
        record.push(field);
        field = '';
      } else if (c === '\n' || c === '\r') {
        if (c === '\r' && text[at + 1] === '\n') ++at;
        record.push(field);
        records.push(record);
        record = [];
        field = '';
      } else field += c;
    }
    if (field !== '' || record.length > 0) records.push([...record, field]);
    return records;
  }

  const element = (name, properties = {}, ...children) => {
    const made = Object.assign(document.createElement(name), properties);
    made.append(...children);
    return made;
  };

  // The rows a table shows besides those in error: a browser takes seconds
  // to lay out tens of thousands, and the download holds them all.
  const ShownRows = 1000;

  // A table of CSV bytes, its header line the column heads; each row headed
  // by its number, and a row whose `error` column has text marked as in error.
  // Past ShownRows only the rows in error are shown, and the caption says so.
  function csvTable(bytes, captionText) {
    const [head = [], ...rows] = csvRecords(decoder.decode(bytes));
    const errorColumn = head.indexOf('error');
    const inError = (fields) => errorColumn >= 0 && (fields[errorColumn] || '') !== '';
    const headRow = element('tr', {}, element('th', { scope: 'col', textContent: 'Row' }));
    for (const name of head) headRow.append(element('th', { scope: 'col', textContent: name }));
    const body = element('tbody');
    const cut = rows.length > ShownRows;
    rows.forEach((fields, at) => {
      if (at >= ShownRows && !inError(fields)) return;
      const number = element('th', { scope: 'row', textContent: `${at + 1}` });
      if (inError(fields)) number.append(element('span', { className: 'marker', textContent: 'Error' }));
      const row = element('tr', inError(fields) ? { className: 'error-row' } : {}, number);
      for (const field of fields) row.append(element('td', { textContent: field }));
      body.append(row);
    });
    const caption = cut
      ? `${captionText}: the first ${ShownRows} of ${rows.length} rows and every row in error (the download holds them all)`
      : captionText;
    const table = element('table', {}, element('caption', { textContent: caption }), element('thead', {}, headRow), body);
    return { table, rows: rows.length, errors: rows.filter(inError).length };
  }

  const value = (id) => byId(id).value.trim();
  const baseName = () => inventory.name.replace(/\.csv$/i, '') || 'inventory';
  // calc's option with the field's text, when there is text: as --NAME=TEXT,
  // so that a text beginning with '-' is still the option's value.
  const option = (args, name, id) => value(id) && args.push(`--${name}=${value(id)}`);

  // The command line of the inventory form.
  function inventoryArguments(fileName) {
    const args = [`--inventory=${fileName}`, '--format=csv'];
    option(args, 'on', 'on');
    option(args, 'law', 'law');
    option(args, 'to-unit', 'to-unit');
    if (value('release') === 'until') args.push(`--until=${value('release-value')}`);
    if (value('release') === 'hold') args.push(value('release-value') ? `--hold=${value('release-value')}` : '--hold');
    if (byId('summary').checked) args.push(`--summary=${summaryPath}`);
    return args;
  }

  async function decayInventory() {
    if (!inventory) {
      status.textContent = 'Choose an inventory first.';
      return;
    }
    status.textContent = `Decaying ${inventory.name}\u2026`;
    const module = await calc;
    // Its own name, unless that is none or standard input's.
    const fileName = /^(|-|\.|\.\.)$/.test(inventory.name) ? 'inventory.csv' : inventory.name;
    for (const name of module.FS.readdir(folder)) if (name !== '.' && name !== '..') module.FS.unlink(`${folder}/${name}`);
    module.FS.writeFile(fileName, inventory.bytes);
    if (module.FS.analyzePath(summaryPath).exists) module.FS.unlink(summaryPath);
    const run = await runCalc(inventoryArguments(fileName));
    const summary = byId('summary').checked && module.FS.analyzePath(summaryPath).exists;
    output = { rows: run.stdout, summary: summary ? module.FS.readFile(summaryPath) : null };

    const on = value('on') || 'today';
    const rows = csvTable(run.stdout, `${inventory.name} decayed to ${on}`);
    byId('rows').replaceChildren(run.stdout.length > 0 ? rows.table : '');
    byId('totals').replaceChildren(output.summary ? csvTable(output.summary, `Totals per nuclide and unit, ${on}`).table : '');
    byId('download').hidden = run.stdout.length === 0;
    byId('download-summary').hidden = !output.summary;
    byId('inventory-problems').replaceChildren(
      ...(run.stderr ? [element('h3', { textContent: 'Problems' }), element('p', { textContent: run.stderr })] : []),
    );
    byId('result').hidden = false;
    status.textContent =
      run.stdout.length > 0
        ? `${inventory.name}: ${rows.rows} rows, ${rows.errors} in error.`
        : `${inventory.name} could not be decayed: ${run.stderr.trim()}`;
  }

  // Decays the file (null: the one taken last), saying why it could not.
  async function takeFile(file) {
    try {
      if (file) inventory = { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
      await decayInventory();
    } catch (error) {
      status.textContent = `The inventory could not be decayed: ${error}`;
    }
  }

  // The bytes calc wrote, downloaded as a file.
  function download(bytes, name) {
    const link = element('a', { href: URL.createObjectURL(new Blob([bytes], { type: 'text/csv' })), download: name });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  byId('inventory-form').addEventListener('submit', (event) => {
    event.preventDefault();
    takeFile(null);
  });
  byId('inventory-file').addEventListener('change', (event) => takeFile(event.target.files[0]));
  byId('download').addEventListener('click', () => download(output.rows, `${baseName()}-decayed.csv`));
  byId('download-summary').addEventListener('click', () => download(output.summary, `${baseName()}-totals.csv`));

  // A file dropped anywhere on the page is the inventory; dragged over, the
  // drop zone shows it takes it.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('over');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) document.body.classList.remove('over');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('over');
    takeFile(event.dataTransfer.files[0]);
  });

  // One result: --isotope or --half-life, the text lines of the result screen.
  byId('one-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    const args = [`--${value('one-kind')}=${value('one-nuclide')}`, `--activity=${value('one-activity')}`];
    for (const [name, id] of [['unit', 'one-unit'], ['days', 'one-days'], ['from', 'one-from'], ['to', 'one-to'], ['to-unit', 'one-to-unit']])
      option(args, name, id);
    args.push('--format=text');
    const run = await runCalc(args);
    byId('one-result').value = decoder.decode(run.stdout);
    byId('one-problems').textContent = run.stderr;
  });

  // Served, the site keeps its files for use offline (serviceworker.js).
  if (location.protocol !== 'file:' && 'serviceWorker' in navigator)
    navigator.serviceWorker.register('serviceworker.js').catch(() => {
      // Not kept offline: the page runs as long as the server answers.
    });
})();
