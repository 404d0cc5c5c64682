// check_gl_imports.mjs - every GL call a web program makes into emscripten's
// GL emulation passes through the GL layer, or is one the layer need not see.
//
//   node check_gl_imports.mjs WRAPPED UNWRAPPED PROGRAM.js...
//
// WRAPPED: the names the layer stands in front of (the build writes them from
// gl_layer.cpp's __wrap_ definitions); UNWRAPPED: the short list of calls that
// may reach the emulation directly, a name and the reason on each line (# for
// comments). For each program, the gl* functions its wasm (PROGRAM.wasm
// beside it) imports are read from the wasm's import section; where the
// optimised link has shortened the import names, the page's script gives the
// function each short name stands for. An imported gl* name that is wrapped is
// the layer's own call into the emulation; any other must be on UNWRAPPED.
// A name on UNWRAPPED that no program given imports is reported as stale.
// Exit status 0 when all hold, 1 with one line per fault, 2 on wrong usage.
import { readFileSync } from 'node:fs';

function readNames(file) {
  const names = new Set();
  for (const raw of readFileSync(file, 'utf8').split('\n')) {
    const line = raw.replace(/#.*/, '').trim();
    if (line !== '') names.add(line.split(/\s+/)[0]);
  }
  return names;
}

// The (module, name) pairs of a wasm's function imports.
export function wasmImports(bytes) {
  if (bytes.length < 8 || bytes.readUInt32LE(0) !== 0x6d736100 || bytes.readUInt32LE(4) !== 1) {
    throw new Error('not a wasm module');
  }
  let at = 8;
  const leb = () => {
    let value = 0;
    let shift = 0;
    for (;;) {
      const b = bytes[at++];
      if (b === undefined) throw new Error('wasm cut short');
      value += (b & 0x7f) * 2 ** shift;
      shift += 7;
      if ((b & 0x80) === 0) return value;
    }
  };
  const name = () => {
    const length = leb();
    const text = bytes.toString('utf8', at, at + length);
    at += length;
    return text;
  };
  const imports = [];
  while (at < bytes.length) {
    const id = bytes[at++];
    const size = leb();
    const end = at + size;
    if (id === 2) {
      for (let n = leb(); n > 0; --n) {
        const module = name();
        const field = name();
        const kind = bytes[at++];
        if (kind === 0) {
          leb();  // type index
          imports.push({ module, field });
        } else if (kind === 1) {  // table: element type, limits
          at++;
          if (leb() & 1) leb();
          leb();
        } else if (kind === 2) {  // memory: limits
          const flags = leb();
          leb();
          if (flags & 1) leb();
        } else if (kind === 3) {  // global: type, mutability
          at += 2;
        } else {
          throw new Error(`import kind ${kind}`);
        }
      }
      return imports;
    }
    at = end;
  }
  return imports;
}

// The function each import name stands for in emscripten's import object
// ("name": _function), from the program's script.
export function scriptImportTargets(script) {
  const start = script.search(/var (asmLibraryArg|wasmImports)\s*=\s*\{/);
  if (start < 0) return new Map();
  const end = script.indexOf('}', start);
  const targets = new Map();
  for (const m of script.slice(start, end).matchAll(/"?([\w$]+)"?\s*:\s*([\w$]+)/g)) targets.set(m[1], m[2]);
  return targets;
}

// The gl* functions a program imports, by their own names.
export function glImports(wasmBytes, script) {
  const targets = scriptImportTargets(script);
  const names = new Set();
  for (const { field } of wasmImports(wasmBytes)) {
    let own = field;
    const target = targets.get(field);
    if (target !== undefined) own = target.replace(/^_/, '');
    if (/^gl[A-Z]/.test(own)) names.add(own);
  }
  return names;
}

export function check(programs, wrapped, unwrapped) {
  const faults = [];
  const used = new Set();
  for (const { name, imports } of programs) {
    for (const call of [...imports].sort()) {
      if (wrapped.has(call)) continue;
      used.add(call);
      if (!unwrapped.has(call)) faults.push(`${name}: ${call} reaches the GL emulation past the GL layer`);
    }
  }
  for (const call of [...unwrapped].sort()) {
    if (!used.has(call)) faults.push(`${call} is on the list of calls past the layer but no program given makes it`);
  }
  return faults;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [wrappedFile, unwrappedFile, ...scripts] = process.argv.slice(2);
  if (!wrappedFile || !unwrappedFile || scripts.length === 0) {
    console.error('usage: check_gl_imports.mjs WRAPPED UNWRAPPED PROGRAM.js...');
    process.exit(2);
  }
  const wrapped = readNames(wrappedFile);
  const unwrapped = readNames(unwrappedFile);
  const programs = scripts.map((js) => {
    const imports = glImports(readFileSync(js.replace(/\.js$/, '.wasm')), readFileSync(js, 'utf8'));
    console.log(`${js}: ${imports.size} gl imports`);
    return { name: js, imports };
  });
  const faults = check(programs, wrapped, unwrapped);
  for (const fault of faults) console.log(`FAULT ${fault}`);
  process.exit(faults.length === 0 ? 0 : 1);
}
