#!/usr/bin/env python3
"""Runs Orlinde's benchmarks and prints one table of the figures and their targets.

    run_benchmarks.py BUILD_FOLDER [--rounds N] [--windows MINGW_BUILD_FOLDER]

Start-up: the program's start-up path (orlinde_startup) with the default verse file and with a
45 MB one, and a bare Qt window of the same make-up (floor_window), interleaved round by round,
on the offscreen platform and on an Xvfb of its own. Each run is timed to its first shown window
and out again; CPU time and peak RSS come from the system's accounting of the child.
In-process: the Google Benchmark figures of verse_source_bench, among them one Add on the 45 MB
file and on a 45 MB file of unquoted lines, each next to its floor.
Windows, with --windows: the Windows program's start-up path and its floor, a bare Win32 window of
the same make-up, built with MinGW-w64, run the same way under wine on the same Xvfb (the process
wine runs is the Windows program's own, so the system's accounting is the program's); the Add
Verse box beside a plain EDIT in the same face, a paste and a key typed into a full box
(box_bench); and the size of the Windows program file.
"""

import argparse
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent
DEFAULT_FILE = SOURCE / "tests" / "data" / "default_prayerv.txt"
WITH_WINE = SOURCE / "tests" / "support" / "with_wine.sh"
# The paste box_bench times: the box takes the first 131,072 characters of it, as a user's would.
BOX_PASTE = 200_000


def run_once(command, folder, env):
    """Wall seconds, CPU seconds (user + system) and peak RSS in KiB of one run."""
    start = time.perf_counter()
    child = subprocess.Popen(command, cwd=folder, env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} failed in {folder}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def startup(build, folders, env, rounds):
    return interleaved({
        "default": ([str(build / "bench" / "orlinde_startup")], folders["default"]),
        "large": ([str(build / "bench" / "orlinde_startup")], folders["large"]),
        "utf16": ([str(build / "bench" / "orlinde_startup")], folders["utf16"]),
        "floor": ([str(build / "bench" / "floor_window")], folders["floor"]),
    }, env, rounds)


def interleaved(programs, env, rounds):
    """Runs of each program: command and folder by name."""
    runs = {name: [] for name in programs}
    for name, (command, folder) in programs.items():  # warm the caches once
        run_once(command, folder, env)
    for round_ in range(rounds):
        # Rotate the order, so no variant always runs first after another.
        names = list(programs)
        names = names[round_ % len(names):] + names[:round_ % len(names)]
        for name in names:
            runs[name].append(run_once(*programs[name], env))
    return runs


def median_ratio(a, b, field):
    return statistics.median(x[field] / y[field] for x, y in zip(a, b))


def startup_rows(label, runs):
    d, l, u, f = runs["default"], runs["large"], runs["utf16"], runs["floor"]
    med = lambda rs, i: statistics.median(r[i] for r in rs)
    rss_diff_mib = statistics.median((x[2] - y[2]) / 1024 for x, y in zip(l, d))
    rows = [
        (f"{label}: wall time, default file / 45 MB file / floor",
         f"{med(d, 0) * 1000:.0f} / {med(l, 0) * 1000:.0f} / {med(f, 0) * 1000:.0f} ms", ""),
        (f"{label}: CPU time, default file / 45 MB file / floor",
         f"{med(d, 1) * 1000:.0f} / {med(l, 1) * 1000:.0f} / {med(f, 1) * 1000:.0f} ms", ""),
        (f"{label}: peak RSS, default file / 45 MB file / floor",
         f"{med(d, 2) / 1024:.1f} / {med(l, 2) / 1024:.1f} / {med(f, 2) / 1024:.1f} MiB", ""),
        (f"{label}: start-up CPU time, 45 MB file ÷ default file",
         f"{median_ratio(l, d, 1):.3f}", "≤ 1.05"),
        (f"{label}: start-up CPU time, same verses in UTF-16 (91 MB) ÷ default file",
         f"{median_ratio(u, d, 1):.3f}", "≤ 1.05"),
        (f"{label}: peak RSS, UTF-16 file − default file",
         f"{statistics.median((x[2] - y[2]) / 1024 for x, y in zip(u, d)):+.2f} MiB", "≤ 1 MiB"),
        (f"{label}: start-up CPU time, default file ÷ floor",
         f"{median_ratio(d, f, 1):.3f}", "≤ 1.05"),
        (f"{label}: peak RSS, 45 MB file − default file",
         f"{rss_diff_mib:+.2f} MiB", "≤ 1 MiB"),
        (f"{label}: peak RSS, default file ÷ floor",
         f"{median_ratio(d, f, 2):.3f}", "≤ 1.05"),
    ]
    return rows


def windows_startup(build, folders, display, rounds):
    """The Windows program's start-up under wine, in a prefix of the build's own, with one wine
    server for all the runs, as a running desktop has."""
    prefix = build / "wineprefix-bench"
    env = dict(os.environ, DISPLAY=display)
    subprocess.run([str(WITH_WINE), str(prefix), "true"], env=env, check=True)
    env.update(WINEPREFIX=str(prefix), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    server = subprocess.Popen(["wineserver", "--foreground", "--persistent"], env=env)
    try:
        program = lambda name: ["wine", str(build / "bench" / "win32" / f"{name}.exe")]
        runs = interleaved({
            "default": (program("orlinde_startup"), folders["default"]),
            "large": (program("orlinde_startup"), folders["large"]),
            "floor": (program("floor_window"), folders["floor"]),
        }, env, rounds)
        # "paste 200000 cpu BOX PLAIN ms wall BOX PLAIN ms", and the same for "key", "richpaste",
        # "richkey" and "richfacekey", the last two with the system's rich edit box alone after.
        box = subprocess.run(program("box_bench") + [str(BOX_PASTE), "3"], cwd=folders["default"],
                             env=env, check=True, capture_output=True, text=True).stdout
        runs["box"] = {line.split()[0]: line.split() for line in box.splitlines() if line.strip()}
        return runs
    finally:
        subprocess.run(["wineserver", "-k"], env=env, check=False)
        server.wait()


def windows_rows(build, runs):
    d, l, f = runs["default"], runs["large"], runs["floor"]
    med = lambda rs, i: statistics.median(r[i] for r in rs)
    label = "Windows, under wine on Xvfb"
    size = (build / "app" / "win32" / "orlinde.exe").stat().st_size
    return [
        (f"{label}: wall time, default file / 45 MB file / floor",
         f"{med(d, 0) * 1000:.0f} / {med(l, 0) * 1000:.0f} / {med(f, 0) * 1000:.0f} ms", ""),
        (f"{label}: CPU time, default file / 45 MB file / floor",
         f"{med(d, 1) * 1000:.0f} / {med(l, 1) * 1000:.0f} / {med(f, 1) * 1000:.0f} ms", ""),
        (f"{label}: peak working set, default file / 45 MB file / floor",
         f"{med(d, 2) / 1024:.1f} / {med(l, 2) / 1024:.1f} / {med(f, 2) / 1024:.1f} MiB", ""),
        (f"{label}: start-up CPU time, default file ÷ floor",
         f"{median_ratio(d, f, 1):.3f}", "≤ 1.03"),
        (f"{label}: start-up wall time, default file ÷ floor",
         f"{median_ratio(d, f, 0):.3f}", ""),
        (f"{label}: peak working set, default file ÷ floor",
         f"{median_ratio(d, f, 2):.3f}", "≤ 1.03"),
        (f"{label}: start-up CPU time, 45 MB file ÷ default file",
         f"{median_ratio(l, d, 1):.3f}", "≤ 1.05"),
        *(box_row(label, runs["box"][name], what) for name, what in (
            ("paste", "a paste of {:,} characters of Latin, Chinese and Hebrew words"),
            ("key", "one key typed into a box of {:,} characters"),
            ("richpaste", "a paste of {:,} characters of Latin, Chinese and Georgian words "
                          "(two stand-in faces: the rich box)"),
            ("richkey", "one key typed into the rich box of {:,} characters"),
            ("richfacekey", "one Georgian letter typed after Latin, in a face of its own, "
                            "into the rich box of {:,} characters"))),
        ("orlinde.exe, statically linked, optimised for size",
         f"{size / 2**10:.1f} KiB ({size:,} bytes)", "< 1 MiB"),
    ]


def box_row(label, fields, what):
    """The Add Verse box against a plain EDIT in the same face, from a line of box_bench."""
    box, plain = float(fields[7]), float(fields[8])
    measured = f"{box / plain:.2f} ({box:.0f} against {plain:.0f} ms"
    # The rich box's key is also timed in the system's rich edit box alone.
    if "system" in fields:
        system = float(fields[fields.index("system") + 5])
        measured += (f"; the system's rich edit box alone: {system:.0f} ms,"
                     f" the box ÷ it {box / system:.2f}")
    return (f"{label}: Add Verse box ÷ plain EDIT, {what.format(int(fields[1]))}, wall time",
            measured + ")", "≤ 1.2")


def start_xvfb():
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=[write],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            sys.exit("Xvfb did not start")
        display += chunk
    os.close(read)
    return xvfb, ":" + display.decode().strip()


def in_process(build):
    output = subprocess.run(
        [str(build / "bench" / "verse_source_bench"), "--benchmark_format=json",
         "--benchmark_repetitions=9", "--benchmark_report_aggregates_only=true"],
        check=True, capture_output=True, text=True).stdout
    # By name alone, without what Google Benchmark adds after it ("/iterations:100/manual_time").
    medians = {b["run_name"].split("/")[0]: b for b in json.loads(output)["benchmarks"]
               if b.get("aggregate_name") == "median"}
    ns = lambda name: medians[name]["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[
        medians[name]["time_unit"]]
    walk = medians["nextverse_whole_file"]["bytes_per_second"]
    reader = medians["readnext_whole_file"]["bytes_per_second"]
    raw = medians["read_whole_file"]["bytes_per_second"]
    rows = [
        ("readnext over the 45 MB file / read() of it",
         f"{reader / 1e9:.2f} / {raw / 1e9:.2f} GB/s", ""),
        ("readnext throughput ÷ raw read()", f"{reader / raw:.3f}", "≥ 0.25"),
        ("nextverse over the 45 MB file, each request checking for a changed file",
         f"{walk / 1e9:.2f} GB/s", ""),
        ("readnext over the same verses in UTF-16 (91 MB)",
         f"{medians['readnext_whole_utf16_file']['bytes_per_second'] / 1e9:.2f} GB/s", ""),
        ("one request, typical record, with its check for a changed file (median)",
         f"{ns('nextverse_typical') / 1000:.3f} µs", "≤ 2 µs"),
        ("the system's own floor for that check: one stat (median)",
         f"{ns('stat') / 1000:.3f} µs", ""),
        ("one request that starts the file again (median)",
         f"{ns('nextverse_start_again') / 1000:.2f} µs", "≤ 2 µs"),
        ("the system's own floor for that: stat, open, read 4 KiB, close (median)",
         f"{ns('stat_open_read_close') / 1000:.2f} µs", ""),
        ("close, open and the first request, 45 MB file (median)",
         f"{ns('close_open_nextverse') / 1000:.2f} µs", ""),
        ("close, open and the first request, 45 MB file whose first line opens a quote that "
         "never closes (median)", f"{ns('nextverse_stray_quote') / 1000:.2f} µs", ""),
        ("a cycle of two requests through two verses around 45 MB of blank lines, the first "
         "time / once the run is known (median)",
         f"{ns('cycle_blank_run_first') / 1e6:.1f} ms / {ns('cycle_blank_run_known') / 1000:.1f} µs",
         ""),
        ("the same around one line of 45 MB, the first time / once the line is known (median)",
         f"{ns('cycle_one_line_first') / 1e6:.1f} ms / {ns('cycle_one_line_known') / 1000:.1f} µs",
         ""),
        ("one Add: open, lock, write, flush to the disk, close (median)",
         f"{ns('append') / 1e6:.2f} ms", ""),
        ("the system's own floor for that: open, write, fsync, close (median)",
         f"{ns('open_write_fsync_close') / 1e6:.2f} ms", ""),
    ]
    # Each Add on a large file took turns with its floor in one benchmark: the ratio is the median
    # of each repetition's own.
    large = (("file of the five default verses", "append_default_file"),
             ("45 MB file", "append_large_file"),
             ("45 MB file of unquoted lines", "append_unquoted_lines"),
             ("45 MB file of unquoted lines after a quote that never closes", "append_stray_quote"))
    for label, name in large:
        rows += [
            (f"one Add on the {label} (median)", f"{ns(name) / 1e6:.2f} ms", ""),
            (f"its floor, taking turns with it: open, write the same bytes, fsync, close, {label} "
             "(median)", f"{medians[name]['floor_seconds'] * 1e3:.2f} ms", ""),
        ]
    rows += [(f"one Add ÷ its floor, {label}", f"{medians[name]['ratio_to_floor']:.2f}", "≤ 1.1")
             for label, name in large]
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", type=Path)
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--windows", type=Path, metavar="MINGW_BUILD_FOLDER")
    args = parser.parse_args()
    build = args.build.resolve()

    with tempfile.TemporaryDirectory(prefix="orlinde-bench-") as work:
        work = Path(work)
        folders = {name: work / name for name in ("default", "large", "utf16", "floor")}
        for folder in folders.values():
            folder.mkdir()
        shutil.copy(DEFAULT_FILE, folders["default"] / "prayerv.txt")
        subprocess.run([str(build / "bench" / "generate_verses"),
                        str(folders["large"] / "prayerv.txt")], check=True)
        size_mb = (folders["large"] / "prayerv.txt").stat().st_size / 1e6
        subprocess.run([str(build / "bench" / "generate_verses"), "--utf16",
                        str(folders["utf16"] / "prayerv.txt")], check=True)

        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=str(work))
        rows = startup_rows("offscreen", startup(build, folders, env, args.rounds))
        xvfb, display = start_xvfb()
        try:
            env = dict(env, QT_QPA_PLATFORM="xcb", DISPLAY=display)
            rows += startup_rows("Xvfb", startup(build, folders, env, args.rounds))
            if args.windows:
                windows = args.windows.resolve()
                windows_runs = windows_startup(windows, folders, display, args.rounds)
        finally:
            xvfb.terminate()
            xvfb.wait()
    rows += in_process(build)
    if args.windows:
        rows += windows_rows(windows, windows_runs)

    print(f"Orlinde benchmarks, {time.strftime('%Y-%m-%d')}: {os.cpu_count()} cores, "
          f"{platform.machine()}, Linux {platform.release()}; "
          f"large file {size_mb:.1f} MB; {args.rounds} interleaved rounds per start-up figure")
    print()
    print("| Figure | Measured | Target |")
    print("|---|---|---|")
    for figure, value, target in rows:
        print(f"| {figure} | {value} | {target} |")


if __name__ == "__main__":
    main()
