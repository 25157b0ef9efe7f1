#!/usr/bin/env python3
"""Writes the stand-in of one shared library that is opened on first use.

    make_lazy_stub.py --library FILE --id ID --asm OUT.S --table OUT.cpp
                      [--open NAME] [--headers FILE ...] [--error-types TYPE ...]

For every C function the library exports (`nm -D --defined-only`), OUT.S defines a function
of the same name that jumps through one slot of a table. Each slot starts out pointing at a
small piece of code that asks the loader (src/platform/lazy) to open the library and fill
the whole table with the real addresses, then jumps on to the real function with the
caller's registers untouched. Later calls cost one indirect jump.

The stand-ins are hidden: the program's own calls reach them, while the opened libraries
keep resolving one another's symbols among themselves.

Variables cannot be reached through a jump, so they get no stand-in: code that uses a
library's variables fails to link against the stand-in and has to link the library itself.
C++ names are skipped for the same reason (they come with vtables and typeinfo objects).

OUT.cpp names the library to open (its SONAME unless --open gives a file) and the symbols,
and lists the files of the libraries it needs (as `ldd` finds them here), each after the
ones it needs itself: the loader opens them one at a time before the library, so that it never holds its
lock for the whole set at once.
If the library cannot be opened, each function returns 0 (a null pointer) instead, so that
the callers' own error paths run. That would read as success from the functions that report
errors as a negative number or an error record, so those found declared in the --headers
files to return a number, or one of the --error-types, return -1 instead (in both halves of
a two-word record: code -1, no message).
"""
import argparse
import re
import subprocess
import sys

FUNCTION_TYPES = {"T", "W", "i"}
C_NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
SKIPPED = {"_init", "_fini"}


def exported_functions(library):
    out = subprocess.run(["nm", "-D", "--defined-only", "-P", library], check=True,
                         capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2 or fields[1] not in FUNCTION_TYPES:
            continue
        name = fields[0]
        if "@" in name:
            # Only the default version ("name@@VERSION") is what a new link binds to.
            if "@@" not in name:
                continue
            name = name.split("@@", 1)[0]
        if name in SKIPPED or not C_NAME.match(name) or name.startswith("_Z"):
            continue
        names.add(name)
    return sorted(names)


# Declarations whose result is a number; "int *f(" (a pointer) does not match.
NUMBERS = ["int", "int32_t", "int64_t", "long", "sf_count_t"]


def error_result_functions(headers, error_types):
    types = "|".join(re.escape(t) for t in NUMBERS + error_types)
    declaration = re.compile(r"(?:^|[;}\s])(?:const\s+)?(?:struct\s+)?(?:" + types
                             + r")\s+([A-Za-z_][A-Za-z0-9_]*)\s*\(")
    names = set()
    for header in headers:
        with open(header, encoding="utf-8", errors="replace") as f:
            text = re.sub(r"/\*.*?\*/", " ", f.read(), flags=re.S)
        names.update(declaration.findall(text))
    return names


def soname(library):
    out = subprocess.run(["readelf", "-d", library], check=True, capture_output=True,
                         text=True).stdout
    match = re.search(r"\(SONAME\)\s+Library soname: \[([^\]]+)\]", out)
    if not match:
        sys.exit(f"{library}: no SONAME; pass --open")
    return match.group(1)


def needed(library):
    out = subprocess.run(["readelf", "-d", library], check=True, capture_output=True,
                         text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def dependencies(library):
    """The files of the libraries `library` needs, directly or not, each after those it
    needs itself."""
    out = subprocess.run(["ldd", library], capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        match = re.match(r"\s*(\S+) => (/\S+)", line)
        if match:
            found[match.group(1)] = match.group(2)
    order = []
    seen = set()

    def visit(name):
        if name in seen or name not in found:
            return
        seen.add(name)
        for dep in needed(found[name]):
            visit(dep)
        order.append(found[name])

    for name in needed(library):
        visit(name)
    return order


def write_asm(path, ident, names):
    table = f"vx_lazy_table_{ident}"
    common = f"vx_lazy_first_call_{ident}"
    resolve = f"vx_lazy_resolve_{ident}"
    lines = [
        f"# Stand-ins of the functions of one library, opened on first use ({ident}).",
        "    .text",
    ]
    for i, name in enumerate(names):
        lines += [
            "    .p2align 4",
            f"    .globl {name}",
            f"    .hidden {name}",
            f"    .type {name}, @function",
            f"{name}:",
            f"    jmp *{table}+{8 * i}(%rip)",
            f"    .size {name}, .-{name}",
            f".Lfirst_{i}:",
            f"    movl ${i}, %r11d",
            f"    jmp {common}",
        ]
    # The first call through any slot: keep every argument register (the general ones,
    # %rax with the vector count of a variadic call, %xmm0-7), let the loader fill the
    # table, then jump on as if the real function had been called directly.
    saved = ["rdi", "rsi", "rdx", "rcx", "r8", "r9", "rax"]
    lines += [
        "    .p2align 4",
        f"    .type {common}, @function",
        f"{common}:",
        "    .cfi_startproc",
        "    pushq %rbp",
        "    .cfi_def_cfa_offset 16",
        "    .cfi_offset %rbp, -16",
        "    movq %rsp, %rbp",
        "    .cfi_def_cfa_register %rbp",
        "    subq $192, %rsp",
    ]
    lines += [f"    movq %{r}, {8 * k}(%rsp)" for k, r in enumerate(saved)]
    lines += [f"    movdqu %xmm{k}, {64 + 16 * k}(%rsp)" for k in range(8)]
    lines += [
        "    movl %r11d, %edi",
        f"    call {resolve}",
        "    movq %rax, %r11",
    ]
    lines += [f"    movdqu {64 + 16 * k}(%rsp), %xmm{k}" for k in range(8)]
    lines += [f"    movq {8 * k}(%rsp), %{r}" for k, r in enumerate(saved)]
    lines += [
        "    leave",
        "    .cfi_def_cfa %rsp, 8",
        "    jmp *%r11",
        "    .cfi_endproc",
        f"    .size {common}, .-{common}",
        "",
        '    .section .data.rel,"aw"',
        "    .p2align 3",
        f"    .globl {table}",
        f"    .hidden {table}",
        f"    .type {table}, @object",
        f"{table}:",
    ]
    lines += [f"    .quad .Lfirst_{i}" for i in range(len(names))]
    lines += [
        f"    .size {table}, .-{table}",
        '    .section .note.GNU-stack,"",@progbits',
        "",
    ]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_table(path, ident, open_name, names, negative, warm_up, first):
    count = len(names)
    out = [
        f"// The table of a library opened on first use ({ident}): written by make_lazy_stub.py.",
        '#include "platform/lazy/LazyLibrary.h"',
        "",
        f'extern "C" void* vx_lazy_table_{ident}[{count}];',
        "",
        "namespace",
        "{",
        f"const char* const names[{count}] = {{",
    ]
    out += [f"    {c_string(n)}," for n in names]
    out += [
        "};",
        f"const bool failsNegative[{count}] = {{",
    ]
    out += [f"    {'true' if n in negative else 'false'}," for n in names]
    out += [
        "};",
        f"const char* const opensFirst[{len(first) + 1}] = {{",
    ]
    out += [f"    {c_string(n)}," for n in first]
    out += [
        "    nullptr,",
        "};",
        f"lazy::Library library{{{c_string(open_name)}, names, failsNegative, "
        f"vx_lazy_table_{ident}, {count}, {'true' if warm_up else 'false'}, opensFirst}};",
        "} // namespace",
        "",
        f'extern "C" void* vx_lazy_resolve_{ident}(unsigned index) noexcept',
        "{",
        "    return lazy::resolve(library, index);",
        "}",
        "",
    ]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--library", required=True)
    parser.add_argument("--id", required=True)
    parser.add_argument("--asm", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--open")
    parser.add_argument("--headers", nargs="*", default=[])
    parser.add_argument("--error-types", nargs="*", default=[])
    parser.add_argument("--warm-up", action="store_true")
    args = parser.parse_args()
    if not C_NAME.match(args.id):
        sys.exit(f"bad id {args.id!r}")
    names = exported_functions(args.library)
    if not names:
        sys.exit(f"{args.library}: exports no C functions")
    write_asm(args.asm, args.id, names)
    write_table(args.table, args.id, args.open or soname(args.library), names,
                error_result_functions(args.headers, args.error_types), args.warm_up,
                dependencies(args.library))


if __name__ == "__main__":
    main()
