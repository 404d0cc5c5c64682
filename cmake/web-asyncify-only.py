#!/usr/bin/env python3
"""web-asyncify-only.py - the browser build's link launcher: ASYNCIFY's list of
the functions it instruments, made from the program itself at every link.

ASYNCIFY rewrites every function that may be on the stack while a wait unwinds
to the browser, so that it can be left and resumed. Its own analysis follows
direct calls only; a call that may throw goes through an invoke_* import (the
C++ exceptions' trampoline into JavaScript) and so hides its callee, and naming
invoke_* among the waiting imports makes it take every function that makes
such a call, which is most of the C++ (a sixth of the wasm). This launcher
gives it the exact set instead:

1. the same link without ASYNCIFY (the same optimisation, so the same
   functions by the same names, and the imports not renamed);
2. its call graph from the text form (wasm-dis): direct calls, and the calls
   through invoke_*, whose first operand is the callee's table slot;
3. every function from which a waiting import (the -sASYNCIFY_IMPORTS
   patterns but invoke_*, emscripten's defaults and its EM_ASYNC_JS imports)
   can be reached, written to the file that -sASYNCIFY_ONLY=@FILE names;
4. the real link, which instruments those alone (invoke_* stays among the
   imports, so that such calls within them can unwind).

Calls through a pointer are not followed: the link says
-sASYNCIFY_IGNORE_INDIRECT=1, as no window or dialog procedure waits.

Used as CMake's CXX_LINKER_LAUNCHER: the link command follows as its
arguments; a link without -sASYNCIFY_ONLY=@FILE is run as it is.
"""
import fnmatch
import os
import re
import subprocess
import sys

ONLY_PREFIX = '-sASYNCIFY_ONLY=@'
# emscripten's own waiting imports (emcc.py's DEFAULT_ASYNCIFY_IMPORTS),
# EM_ASYNC_JS's among them.
DEFAULT_IMPORTS = [
    'emscripten_sleep', 'emscripten_wget', 'emscripten_wget_data', 'emscripten_idb_load',
    'emscripten_idb_store', 'emscripten_idb_delete', 'emscripten_idb_exists',
    'emscripten_idb_load_blob', 'emscripten_idb_store_blob', 'SDL_Delay',
    'emscripten_scan_registers', 'emscripten_lazy_load_code', 'emscripten_fiber_swap',
    'wasi_snapshot_preview1.fd_sync', '__wasi_fd_sync', '_emval_await', '_dlopen_js', '__asyncjs__*',
]


def fail(message):
    sys.exit(f'web-asyncify-only: {message}')


def settings_list(args, name):
    """The values of -sNAME=[a,b] (or -sNAME=a,b) in the link's arguments."""
    values = []
    for arg in args:
        if arg.startswith(f'-s{name}='):
            text = arg[len(name) + 3:].strip()
            if text.startswith('[') and text.endswith(']'):
                text = text[1:-1]
            values += [v.strip().strip('"\'') for v in text.split(',') if v.strip()]
    return values


def unescape(name):
    """A name as wasm-dis prints it ($ dropped, \\hh escapes undone)."""
    return re.sub(r'\\([0-9a-fA-F]{2})', lambda m: chr(int(m.group(1), 16)), name)


def call_graph(wat_path):
    """From wasm-dis's text: each function's callees, the imports (name ->
    module.field), the table's functions with their signatures, and the calls
    through invoke_* whose callee is a pointer held in a local (each function's
    invoke_* names)."""
    imports = {}
    signatures = {}
    table = {}
    callees = {}
    by_pointer = {}
    current = None
    pending_invoke = None
    import_re = re.compile(r'^ \(import "([^"]*)" "([^"]*)" \(func \$([^\s()]+)')
    func_re = re.compile(r'^ \(func \$([^\s()]+)(.*)$')
    param_re = re.compile(r'\(param (?:\$\S+ )?([a-z0-9 ]+)\)')
    result_re = re.compile(r'\(result ([a-z0-9 ]+)\)')
    elem_re = re.compile(r'^ \(elem (?:\$\S+ )?\(i32\.const (\d+)\)(?: func)? (.*)\)\s*$')
    call_re = re.compile(r'\(call \$([^\s()]+)')
    const_re = re.compile(r'^\s*\(i32\.const (-?\d+)\)')
    with open(wat_path, encoding='utf-8', errors='replace') as wat:
        for line in wat:
            if pending_invoke:
                m = const_re.match(line)
                if m:
                    callees[current].add(('slot', int(m.group(1))))
                else:
                    by_pointer.setdefault(current, set()).add(pending_invoke)
                pending_invoke = None
            if line.startswith(' (func $'):
                m = func_re.match(line)
                current = unescape(m.group(1))
                params = ' '.join(param_re.findall(m.group(2))).split()
                results = ' '.join(result_re.findall(m.group(2))).split()
                signatures[current] = (tuple(params), tuple(results))
                callees[current] = set()
                continue
            if line.startswith(' (import '):
                m = import_re.match(line)
                if m:
                    imports[unescape(m.group(3))] = f'{m.group(1)}.{m.group(2)}'
                continue
            if line.startswith(' (elem '):
                m = elem_re.match(line)
                if not m:
                    fail(f'an element segment wasm-dis printed in a form not known here: {line[:120]}')
                offset = int(m.group(1))
                for i, name in enumerate(m.group(2).split()):
                    table[offset + i] = unescape(name.lstrip('$'))
                continue
            if current is None or '(call $' not in line:
                continue
            for m in call_re.finditer(line):
                callee = unescape(m.group(1))
                callees[current].add(callee)
                if callee.startswith('invoke_'):
                    if line.rstrip().endswith('$' + m.group(1)):
                        pending_invoke = callee  # the callee's slot or pointer comes next
                    else:
                        by_pointer.setdefault(current, set()).add(callee)
    for name, edges in callees.items():
        callees[name] = {table.get(e[1], '') if isinstance(e, tuple) else e for e in edges} - {''}
    table_signatures = {name: signatures.get(name) for name in table.values()}
    return callees, imports, table_signatures, by_pointer


# invoke_* names its callee's signature: the result, then the parameters
# (v void, i i32, j i64, f f32, d f64).
INVOKE_TYPES = {'v': None, 'i': 'i32', 'j': 'i64', 'f': 'f32', 'd': 'f64'}


def invoke_signature(name):
    letters = name[len('invoke_'):]
    if not letters or any(c not in INVOKE_TYPES for c in letters):
        return None
    params = tuple(INVOKE_TYPES[c] for c in letters[1:])
    results = () if letters[0] == 'v' else (INVOKE_TYPES[letters[0]],)
    return params, results


def waiting_functions(callees, imports, table_signatures, by_pointer, js_names, patterns):
    """Every function from which a waiting import can be reached: through
    direct calls, calls through invoke_* to a constant slot, and, as the
    analysis cannot tell where a pointer points, calls through invoke_* to a
    pointer, which may reach every function of the table with the
    signature."""
    def waits(name):
        module, field = imports[name].split('.', 1)
        names = {field, name}
        real = js_names.get(field)
        if real:  # a library function's JavaScript name starts with '_'
            names |= {real, real[1:] if real.startswith('_') else real}
        return any(fnmatch.fnmatchcase(n, p) for n in names for p in patterns)
    waiting = {name for name in imports if waits(name)}
    callers = {}
    for caller, edges in callees.items():
        for callee in edges:
            callers.setdefault(callee, set()).add(caller)
    pointer_callers = {}
    for caller, invokes in by_pointer.items():
        for invoke in invokes:
            signature = invoke_signature(invoke)
            if signature is not None:
                pointer_callers.setdefault(signature, set()).add(caller)
    reached = set()
    todo = list(waiting)
    while todo:
        name = todo.pop()
        found = set(callers.get(name, ()))
        if name in table_signatures:
            found |= pointer_callers.get(table_signatures[name], set())
        for caller in found - reached:
            reached.add(caller)
            todo.append(caller)
    return waiting, sorted(reached)


def imported_js_names(js_path):
    """The JavaScript function behind each import's field, from the import
    object in the link's JavaScript (an optimised link renames the fields)."""
    with open(js_path, encoding='utf-8') as js:
        text = js.read()
    m = re.search(r'asmLibraryArg\s*=\s*\{([^}]*)\}', text)
    if not m:
        fail(f'no import object (asmLibraryArg) in {js_path}')
    return dict(re.findall(r'"?([\w$]+)"?\s*:\s*([\w$]+)', m.group(1)))


def for_emcc(name):
    """A name as emcc's list wants it: it reads '.' as a space, '#' as '&' and
    '?' as ','; a real '.' becomes the wildcard '*'."""
    return name.replace('.', '*').replace(' ', '.').replace('&', '#').replace(',', '?')


def main():
    command = sys.argv[1:]
    only = [a for a in command if a.startswith(ONLY_PREFIX)]
    if not only:
        os.execvp(command[0], command)
    list_path = only[0][len(ONLY_PREFIX):]
    patterns = [p for p in settings_list(command, 'ASYNCIFY_IMPORTS') if p != 'invoke_*'] + DEFAULT_IMPORTS
    patterns = [p.split('.', 1)[1] if p.startswith('env.') else p for p in patterns]

    # 1. The same link without ASYNCIFY, with the names kept.
    base = os.path.splitext(list_path)[0]
    graph_js = base + '.graph.js'
    pre = []
    args = iter(command)
    for arg in args:
        if arg == '-o':
            next(args)
            pre += ['-o', graph_js]
        elif arg.startswith('-sASYNCIFY'):
            continue
        else:
            pre.append(arg)
    pre += ['--profiling-funcs']
    os.makedirs(os.path.dirname(os.path.abspath(list_path)), exist_ok=True)
    if subprocess.call(pre) != 0:
        fail('the link without ASYNCIFY failed')

    # 2. and 3. Its call graph, and what can reach a wait.
    wat = base + '.graph.wat'
    if subprocess.call(['wasm-dis', base + '.graph.wasm', '-o', wat]) != 0:
        fail('wasm-dis failed')
    callees, imports, table_signatures, by_pointer = call_graph(wat)
    os.remove(wat)
    waiting, functions = waiting_functions(callees, imports, table_signatures, by_pointer,
                                           imported_js_names(graph_js), patterns)
    if not waiting:
        fail('no waiting import in the program: the link says -sASYNCIFY_ONLY, yet nothing waits')
    if not functions:
        fail(f'nothing calls the waiting imports ({", ".join(sorted(waiting))})')
    with open(list_path, 'w', encoding='utf-8') as out:
        out.write(''.join(for_emcc(f) + '\n' for f in functions))
    with open(base + '.why.txt', 'w', encoding='utf-8') as out:
        out.write(f'waiting imports: {", ".join(sorted(waiting))}\n')
        out.write(f'functions instrumented: {len(functions)} of {len(callees)}\n')
        out.write(f'functions calling through invoke_* to a pointer: {len(by_pointer)}\n')
        out.write(''.join(f + '\n' for f in functions))

    # 4. The real link.
    os.execvp(command[0], command)


if __name__ == '__main__':
    main()
