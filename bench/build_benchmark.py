#!/usr/bin/python3
"""Build benchmark: builds the app of a project with about 200 MB of music (made on the fly with sox) through
tunevane-build and prints, from one measured run, the build's wall time, the time of copying the same music
files once with cp, their ratio, and the peak memory of the build process and of its Java children.

    bench/build_benchmark.py [--program-folder build/bin] [--megabytes 200] [--keep]

The first build (which also creates the keystore) warms the caches and is not measured, so that the build and
the cp copy both read music that is in the page cache.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from xml.sax.saxutils import quoteattr

WAV_BYTES_PER_SECOND = 44100 * 2 * 2
FILES = 10


def make_music(folder, megabytes):
    """Stereo 16-bit WAV files of different tones, plus two short MP3 files; about megabytes in all."""
    files = []
    seconds = megabytes * 1_000_000 / WAV_BYTES_PER_SECOND / FILES
    for i in range(FILES):
        path = os.path.join(folder, f"tone {i + 1}.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", f"{seconds:.2f}",
                        "sine", str(220 + 40 * i), "vol", "0.5"], check=True)
        files.append(path)
    for i in range(2):
        path = os.path.join(folder, f"song {i + 1}.mp3")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", path, "synth", "20", "pluck", str(330 + 110 * i)],
                       check=True)
        files.append(path)
    return files


def write_project(path, musics, apk):
    def value(name, text):
        return f"    <{name}><![CDATA[{text}]]></{name}>\n"

    config = "".join([
        value("ApplicationName", "Benchmark Music"), value("VersionCode", "1"), value("VersionName", "1.0"),
        value("packageName", "bench"), value("PackagePrefix", "org.tunevane"), value("ApplicationIcon", ""),
        value("BackgroundImage", ""), value("applicationType", "0"), value("keyStorePath", ""),
        value("newKeyStorePath", ""), value("apkPath", apk), value("admobPublishId", ""),
    ])
    entries = "".join(
        f"    <music musicName={quoteattr(os.path.basename(m))} musicIcon=\"\"><![CDATA[{m}]]></music>\n"
        for m in musics)
    with open(path, "w", encoding="utf-8") as out:
        out.write(f'<?xml version="1.0" encoding="utf-8"?>\n<project>\n  <config>\n{config}  </config>\n'
                  f"  <musics>\n{entries}  </musics>\n</project>\n")


def peak_kib(pid):
    """VmHWM of a running process in KiB, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def parents():
    """Parent process id of every process, from /proc/<pid>/stat."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The command name in parentheses may hold blanks; the fields after it are plain.
                fields = stat.read().rsplit(")", 1)[1].split()
            found[int(entry)] = int(fields[1])
        except (OSError, IndexError, ValueError):
            pass
    return found


def descendants_of(pid):
    by_parent = {}
    for child, parent in parents().items():
        by_parent.setdefault(parent, []).append(child)
    found, pending = [], [pid]
    while pending:
        for child in by_parent.get(pending.pop(), []):
            found.append(child)
            pending.append(child)
    return found


def command_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return cmdline.read().split(b"\0")
    except OSError:
        return []


def measured_run(command, environment, cwd):
    """Runs command; samples the peak memory of it and of each descendant every few milliseconds, and notes when
    each line of its output arrived."""
    start = time.perf_counter()
    process = subprocess.Popen(command, env=environment, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    lines = []

    def read_lines():
        for raw in process.stdout:
            lines.append((time.perf_counter() - start, raw.decode(errors="replace").rstrip("\n")))

    reader = threading.Thread(target=read_lines)
    reader.start()
    own_peak = 0
    child_peaks = {}
    child_names = {}
    while process.poll() is None:
        value = peak_kib(process.pid)
        if value:
            own_peak = max(own_peak, value)
        for child in descendants_of(process.pid):
            value = peak_kib(child)
            if value:
                child_peaks[child] = max(child_peaks.get(child, 0), value)
                if child not in child_names:
                    words = command_of(child)
                    jars = [w.decode(errors="replace") for w in words if w.endswith(b".jar")]
                    child_names[child] = jars[0] if jars else os.path.basename(words[0].decode()) if words else "?"
        time.sleep(0.01)
    wall = time.perf_counter() - start
    reader.join()
    return process.returncode, wall, lines, own_peak, child_peaks, child_names


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program-folder", default=os.path.join(here, "..", "build", "bin"))
    parser.add_argument("--megabytes", type=int, default=200)
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    arguments = parser.parse_args()

    builder = os.path.join(os.path.abspath(arguments.program_folder), "tunevane-build")
    if not os.access(builder, os.X_OK):
        sys.exit(f"no tunevane-build in {arguments.program_folder}: build the project first")
    scratch = tempfile.mkdtemp(prefix="tunevane-bench-")
    try:
        music_folder = os.path.join(scratch, "music")
        os.makedirs(music_folder)
        print(f"Making about {arguments.megabytes} MB of music with sox ...", flush=True)
        musics = make_music(music_folder, arguments.megabytes)
        total = sum(os.path.getsize(m) for m in musics)
        apk = os.path.join(scratch, "bench.apk")
        project = os.path.join(scratch, "bench.xml")
        write_project(project, musics, apk)

        environment = dict(os.environ)
        environment["TUNEVANE_STORE_PASSWORD"] = "benchmark"
        environment["TMPDIR"] = os.path.join(scratch, "tmp")
        os.makedirs(environment["TMPDIR"])
        command = [builder, project, "--keystore", os.path.join(scratch, "bench.key"), "--create-keystore"]
        if os.path.isdir("/usr/lib/android-sdk"):
            command += ["--sdk", "/usr/lib/android-sdk"]

        print("Warm-up build ...", flush=True)
        code, _, lines, _, _, _ = measured_run(command, environment, scratch)
        if code != 0:
            sys.exit("warm-up build failed:\n" + "\n".join(line for _, line in lines))

        code, build_time, lines, own_peak, child_peaks, child_names = measured_run(command, environment, scratch)
        if code != 0:
            sys.exit("build failed:\n" + "\n".join(line for _, line in lines))

        copy_folder = os.path.join(scratch, "copy")
        os.makedirs(copy_folder)
        start = time.perf_counter()
        subprocess.run(["cp"] + musics + [copy_folder], check=True)
        copy_time = time.perf_counter() - start

        java_peaks = {child_names[c]: 0 for c in child_peaks}
        for child, peak in child_peaks.items():
            java_peaks[child_names[child]] = max(java_peaks[child_names[child]], peak)
        print()
        print(f"music:                {len(musics)} files, {total / 1e6:.1f} MB; APK {os.path.getsize(apk) / 1e6:.1f} MB")
        print(f"build wall time:      {build_time:.2f} s")
        print(f"cp of the music:      {copy_time:.2f} s")
        print(f"ratio build / cp:     {build_time / copy_time:.1f}")
        print(f"peak memory, build:   {own_peak / 1024:.1f} MiB (tunevane-build itself)")
        for name, peak in sorted(java_peaks.items()):
            print(f"peak memory, child:   {peak / 1024:.1f} MiB ({name})")
        print("steps (seconds each):")
        for (at, line), (following, _) in zip(lines, lines[1:] + [(build_time, "")]):
            print(f"  {following - at:6.2f}  {line}")
    finally:
        if arguments.keep:
            print(f"scratch folder kept: {scratch}")
        else:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
