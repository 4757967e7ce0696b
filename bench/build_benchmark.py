#!/usr/bin/python3
"""Build benchmark: builds apps through tunevane-build and measures, side by side in one run, the build, `cp` of
the same music files and one `openssl dgst -sha256` over them; each at least five times (median and minimum),
for projects of about 50, 200 and 800 MB of music (made on the fly with sox) and one of 2,000 small musics.
Prints the ratios of the build to cp and to the digest (and, for scale, cp followed by a sync of the copies: the
build waits for the disk before its app replaces the earlier one, cp does not), the peak memory of the build
process and of each of its children, and the steps of the last build with the seconds each took.

A last project holds one long WMA (60 minutes unless --wma-minutes says otherwise; made with ffmpeg), which the
build converts: each measured build starts from an empty cache of conversions, and the row prints the seconds of
conversion per minute of music, then one build more that takes the conversion from the cache.

    bench/build_benchmark.py [--program-folder build/bin] [--sizes 50,200,800] [--small 2000] [--runs 5]
                             [--wma-minutes 60] [--keep] [--bundle] [--compare OTHER_PROGRAM_FOLDER]

With --bundle, each round of the projects of 50, 200, 800 MB and of small musics also builds the project's app
bundle (--out .aab), in turns with its APK, and prints the ratio of the two and the bundle build's peak memory.

With --compare, the tunevane-build of another program folder (say, an earlier commit's build) is measured in the
same rounds of the projects of 50, 200, 800 MB and of small musics, so that a before and an after meet the same
load of a shared machine; the two builds take turns at going first in a round.

A first build per project (which also creates the keystore) warms the caches and is not measured, so that every
measured command reads music that is in the page cache.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import statistics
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


# Asking each process for its children costs a tenth of reading every process of the machine, which took a
# millisecond every 10 ms from the two cores the build runs on. Not every kernel has the files.
CHILDREN_FILES = os.path.exists(f"/proc/{os.getpid()}/task/{os.getpid()}/children")


def children_of(pid):
    found = []
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return found
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/children") as children:
                found += [int(child) for child in children.read().split()]
        except OSError:
            pass  # the thread has ended
    return found


def descendants_of(pid):
    if CHILDREN_FILES:
        next_of = children_of
    else:
        by_parent = {}
        for child, parent in parents().items():
            by_parent.setdefault(parent, []).append(child)

        def next_of(parent):
            return by_parent.get(parent, [])

    found, pending = [], [pid]
    while pending:
        children = next_of(pending.pop())
        found += children
        pending += children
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
            # A child still running the builder's own image is a fork that has not yet started its program; one
            # without a command line is ending, and its peak was seen before.
            words = command_of(child)
            if words[:1] == [os.fsencode(command[0])] or not any(words):
                continue
            value = peak_kib(child)
            if value:
                child_peaks[child] = max(child_peaks.get(child, 0), value)
                if child not in child_names:
                    jars = [w.decode(errors="replace") for w in words if w.endswith(b".jar")]
                    child_names[child] = jars[0] if jars else os.path.basename(words[0].decode()) if words else "?"
        time.sleep(0.01)
    wall = time.perf_counter() - start
    reader.join()
    return process.returncode, wall, lines, own_peak, child_peaks, child_names


def make_small_music(folder, count):
    """count short MP3 and WAV files, a few different tones copied under their own names."""
    originals = []
    for i in range(4):
        extension = "mp3" if i % 2 == 0 else "wav"
        path = os.path.join(folder, f"original {i}.{extension}")
        # 16-bit WAV, which goes into the app as it is.
        bits = ["-b", "16"] if extension == "wav" else []
        subprocess.run(["sox", "-n", "-r", "22050", "-c", "1"] + bits + [path, "synth", "1", "sine", str(300 + 50 * i)],
                       check=True)
        originals.append(path)
    files = []
    for i in range(count):
        path = os.path.join(folder, f"song {i + 1:04d}{os.path.splitext(originals[i % 4])[1]}")
        shutil.copyfile(originals[i % 4], path)
        files.append(path)
    for original in originals:
        os.remove(original)
    return files


def timed(command, **kwargs):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kwargs)
    return time.perf_counter() - start


def merge_child_peaks(by_name, child_peaks, child_names):
    """Keeps the highest peak of each kind of child (a tool, a Java archive) over the runs."""
    for child, value in child_peaks.items():
        name = child_names[child]
        by_name[name] = max(by_name.get(name, 0), value)


def print_child_peaks(by_name):
    for name, peak in sorted(by_name.items()):
        print(f"  peak memory, child:   {peak / 1024:.1f} MiB ({name})")


def print_steps(result, which):
    """The step lines of a build, each with the seconds until the next one."""
    print(f"  steps of {which} (seconds each):")
    lines = result["steps"]
    for (at, line), (following, _) in zip(lines, lines[1:] + [(result["wall"], "")]):
        print(f"    {following - at:6.2f}  {line}")


def measure_project(builder, scratch, label, musics, runs, other=None, bundle=False):
    total = sum(os.path.getsize(m) for m in musics)
    apk = os.path.join(scratch, "bench.apk")
    project = os.path.join(scratch, "bench.xml")
    write_project(project, musics, apk)
    # The compared build replaces an app of its own, as a rebuild does: dropping the earlier app from the page cache
    # and the disk costs each build according to how that app was written.
    other_project = os.path.join(scratch, "compared.xml")
    write_project(other_project, musics, os.path.join(scratch, "compared.apk"))
    environment = dict(os.environ)
    environment["TUNEVANE_STORE_PASSWORD"] = "benchmark"
    environment["TMPDIR"] = os.path.join(scratch, "tmp")
    # Conversions are cached below XDG_CACHE_HOME: the benchmark keeps its own.
    environment["XDG_CACHE_HOME"] = os.path.join(scratch, "cache")
    os.makedirs(environment["TMPDIR"], exist_ok=True)
    arguments = [project, "--keystore", os.path.join(scratch, "bench.key"), "--create-keystore"]
    if os.path.isdir("/usr/lib/android-sdk"):
        arguments += ["--sdk", "/usr/lib/android-sdk"]
    command = [builder] + arguments
    other_command = [other, other_project] + arguments[1:] if other else None
    bundle_command = command + ["--out", os.path.join(scratch, "bench.aab")] if bundle else None

    print(f"[{label}] warm-up build ...", flush=True)
    for warm_up in [command] + ([other_command] if other_command else []) + ([bundle_command] if bundle else []):
        code, _, lines, _, _, _ = measured_run(warm_up, environment, scratch)
        if code != 0:
            sys.exit("warm-up build failed:\n" + "\n".join(line for _, line in lines))

    builds, copies, digests, other_builds, synced, bundles = [], [], [], [], [], []
    own_peak = 0
    bundle_peak = 0
    child_peak_by_name = {}
    last_lines, last_wall = [], 0
    copy_folder = os.path.join(scratch, "copy")
    def run_other():
        code, wall, lines, _, _, _ = measured_run(other_command, environment, scratch)
        if code != 0:
            sys.exit("build of --compare failed:\n" + "\n".join(line for _, line in lines))
        other_builds.append(wall)

    def run_bundle():
        nonlocal bundle_peak
        code, wall, lines, peak, _, _ = measured_run(bundle_command, environment, scratch)
        if code != 0:
            sys.exit("bundle build failed:\n" + "\n".join(line for _, line in lines))
        bundles.append(wall)
        bundle_peak = max(bundle_peak, peak)

    for run in range(runs):
        # Side by side: one of each per round, so that a busy moment of the machine touches all three alike. The
        # two builds take turns at going first: the first build of a round meets the disk still busy with what the
        # round before wrote, and took up to twice as long at 800 MB.
        other_first = other_command and run % 2 == 1
        if other_first:
            run_other()
        if bundle and run % 2 == 1:
            run_bundle()
        code, wall, lines, peak, child_peaks, child_names = measured_run(command, environment, scratch)
        if code != 0:
            sys.exit("build failed:\n" + "\n".join(line for _, line in lines))
        builds.append(wall)
        own_peak = max(own_peak, peak)
        merge_child_peaks(child_peak_by_name, child_peaks, child_names)
        last_lines, last_wall = lines, wall
        if other_command and not other_first:
            run_other()
        if bundle and run % 2 == 0:
            run_bundle()

        shutil.rmtree(copy_folder, ignore_errors=True)
        os.makedirs(copy_folder)
        copies.append(timed(["cp"] + musics + [copy_folder]))
        # The build syncs the app before it takes the destination's place; cp does not wait for the disk.
        copied = [os.path.join(copy_folder, os.path.basename(m)) for m in musics]
        synced.append(copies[-1] + timed(["sync", "--data"] + copied))
        digests.append(timed(["openssl", "dgst", "-sha256"] + musics))
        compared = f", compared build {other_builds[-1]:.2f} s" if other_builds else ""
        compared += f", bundle {bundles[-1]:.2f} s" if bundles else ""
        print(f"[{label}] run {run + 1}: build {builds[-1]:.2f} s{compared}, cp {copies[-1]:.2f} s, "
              f"sha256 {digests[-1]:.2f} s", flush=True)
    shutil.rmtree(copy_folder, ignore_errors=True)
    return {
        "label": label, "files": len(musics), "megabytes": total / 1e6, "apk": os.path.getsize(apk) / 1e6,
        "build": builds, "cp": copies, "sha256": digests, "own_peak": own_peak, "child_peaks": child_peak_by_name,
        "steps": last_lines, "wall": last_wall, "other": other_builds, "synced": synced, "bundle": bundles,
        "bundle_peak": bundle_peak,
    }


def report(result):
    build_median, build_min = statistics.median(result["build"]), min(result["build"])
    cp_median, cp_min = statistics.median(result["cp"]), min(result["cp"])
    sha_median, sha_min = statistics.median(result["sha256"]), min(result["sha256"])
    print()
    print(f"== {result['label']}: {result['files']} files, {result['megabytes']:.1f} MB of music; "
          f"APK {result['apk']:.1f} MB; {len(result['build'])} runs")
    print(f"  {'':22}{'median':>9}{'minimum':>9}")
    print(f"  {'build':22}{build_median:8.2f}s{build_min:8.2f}s")
    print(f"  {'cp of the music':22}{cp_median:8.2f}s{cp_min:8.2f}s")
    print(f"  {'cp, then sync --data':22}{statistics.median(result['synced']):8.2f}s{min(result['synced']):8.2f}s")
    print(f"  {'openssl dgst -sha256':22}{sha_median:8.2f}s{sha_min:8.2f}s")
    print(f"  {'ratio build / cp':22}{build_median / cp_median:9.1f}{build_min / cp_min:9.1f}")
    print(f"  {'ratio build / sha256':22}{build_median / sha_median:9.1f}{build_min / sha_min:9.1f}")
    if result["other"]:
        other_median, other_min = statistics.median(result["other"]), min(result["other"])
        print(f"  {'compared build':22}{other_median:8.2f}s{other_min:8.2f}s")
        print(f"  {'ratio compared / cp':22}{other_median / cp_median:9.1f}{other_min / cp_min:9.1f}")
        print(f"  {'ratio compared / sha256':22}{other_median / sha_median:9.1f}{other_min / sha_min:9.1f}")
    if result["bundle"]:
        bundle_median, bundle_min = statistics.median(result["bundle"]), min(result["bundle"])
        print(f"  {'bundle build':22}{bundle_median:8.2f}s{bundle_min:8.2f}s")
        print(f"  {'ratio bundle / build':22}{bundle_median / build_median:9.2f}{bundle_min / build_min:9.2f}")
    if result["files"] >= 1000:
        print(f"  {'build per music':22}{build_median / result['files'] * 1000:7.3f}ms{build_min / result['files'] * 1000:7.3f}ms")
    print(f"  peak memory, build:   {result['own_peak'] / 1024:.1f} MiB (tunevane-build itself)")
    if result["bundle"]:
        print(f"  peak memory, bundle:  {result['bundle_peak'] / 1024:.1f} MiB (tunevane-build itself)")
    print_child_peaks(result["child_peaks"])
    print_steps(result, "the last build")


def make_wma(folder, minutes):
    """One WMA of the given minutes: two tones and some noise, stereo, 44.1 kHz, 128 kbit/s."""
    path = os.path.join(folder, f"long {minutes} minutes.wma")
    seconds = minutes * 60
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                    f"aevalsrc=0.3*sin(2*PI*440*t)+0.2*sin(2*PI*660*t)+0.05*(random(0)-0.5)|"
                    f"0.3*sin(2*PI*550*t)+0.05*(random(1)-0.5):s=44100:d={seconds}",
                    "-c:a", "wmav2", "-b:a", "128k", path], check=True)
    return path


def measure_conversion(builder, scratch, wma, minutes, runs):
    apk = os.path.join(scratch, "bench.apk")
    project = os.path.join(scratch, "bench.xml")
    write_project(project, [wma], apk)
    cache = os.path.join(scratch, "cache")
    environment = dict(os.environ)
    environment["TUNEVANE_STORE_PASSWORD"] = "benchmark"
    environment["TMPDIR"] = os.path.join(scratch, "tmp")
    environment["XDG_CACHE_HOME"] = cache
    os.makedirs(environment["TMPDIR"], exist_ok=True)
    command = [builder, project, "--keystore", os.path.join(scratch, "bench.key"), "--create-keystore"]
    label = f"{minutes}-minute WMA"
    builds, converting, own_peak, child_peak_by_name = [], [], 0, {}
    last_lines, last_wall = [], 0
    for run in range(runs):
        shutil.rmtree(cache, ignore_errors=True)
        code, wall, lines, peak, child_peaks, child_names = measured_run(command, environment, scratch)
        if code != 0:
            sys.exit("build failed:\n" + "\n".join(line for _, line in lines))
        merge_child_peaks(child_peak_by_name, child_peaks, child_names)
        if not any("Converting music 1 of 1" in line for _, line in lines):
            sys.exit("the build did not convert the WMA:\n" + "\n".join(line for _, line in lines))
        builds.append(wall)
        # The conversion step lasts from its line to the next one.
        at = next(i for i, (_, line) in enumerate(lines) if "Converting music 1 of 1" in line)
        converting.append((lines[at + 1][0] if at + 1 < len(lines) else wall) - lines[at][0])
        own_peak = max(own_peak, peak)
        last_lines, last_wall = lines, wall
        print(f"[{label}] run {run + 1}: build {wall:.2f} s, of which converting {converting[-1]:.2f} s", flush=True)
    code, cached, lines, peak, _, _ = measured_run(command, environment, scratch)
    if code != 0 or not any("taken from the cache" in line for _, line in lines):
        sys.exit("the build after a conversion did not take it from the cache:\n"
                 + "\n".join(line for _, line in lines))
    return {"label": label, "minutes": minutes, "megabytes": os.path.getsize(wma) / 1e6, "build": builds,
            "converting": converting, "cached": cached, "own_peak": max(own_peak, peak), "child_peaks": child_peak_by_name,
            "steps": last_lines, "wall": last_wall}


def report_conversion(result):
    build_median, build_min = statistics.median(result["build"]), min(result["build"])
    print()
    print(f"== {result['label']}: {result['megabytes']:.1f} MB of WMA converted into M4A; "
          f"{len(result['build'])} runs, each from an empty cache")
    print(f"  {'':32}{'median':>9}{'minimum':>9}")
    convert_median, convert_min = statistics.median(result["converting"]), min(result["converting"])
    print(f"  {'build with the conversion':32}{build_median:8.2f}s{build_min:8.2f}s")
    print(f"  {'the conversion step':32}{convert_median:8.2f}s{convert_min:8.2f}s")
    print(f"  {'conversion per minute of music':32}{convert_median / result['minutes']:8.3f}s"
          f"{convert_min / result['minutes']:8.3f}s")
    print(f"  build taking it from the cache:  {result['cached']:.2f} s")
    print(f"  peak memory, build:              {result['own_peak'] / 1024:.1f} MiB (tunevane-build itself)")
    print_child_peaks(result["child_peaks"])
    print_steps(result, "the last build with the conversion")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program-folder", default=os.path.join(here, "..", "build", "bin"))
    parser.add_argument("--sizes", default="50,200,800", help="megabytes of music per project, comma-separated")
    parser.add_argument("--small", type=int, default=2000, help="musics of the project of small files; 0: none")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--wma-minutes", type=int, default=60, help="minutes of the WMA to convert; 0: none")
    parser.add_argument("--wma-runs", type=int, default=3, help="measured builds of the WMA project")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folders")
    parser.add_argument("--bundle", action="store_true", help="also build each project's app bundle, in turns")
    parser.add_argument("--compare", metavar="PROGRAM_FOLDER",
                        help="another program folder (an earlier build) whose build is measured in the same rounds")
    arguments = parser.parse_args()
    if arguments.runs < 1:
        sys.exit("--runs must be at least 1")

    builder = os.path.join(os.path.abspath(arguments.program_folder), "tunevane-build")
    if not os.access(builder, os.X_OK):
        sys.exit(f"no tunevane-build in {arguments.program_folder}: build the project first")
    other = None
    if arguments.compare:
        other = os.path.join(os.path.abspath(arguments.compare), "tunevane-build")
        if not os.access(other, os.X_OK):
            sys.exit(f"no tunevane-build in {arguments.compare}")
    projects = [(f"{int(size)} MB", int(size)) for size in arguments.sizes.split(",") if size.strip()]
    if arguments.small > 0:
        projects.append((f"{arguments.small} small musics", None))
    results = []
    for label, megabytes in projects:
        scratch = tempfile.mkdtemp(prefix="tunevane-bench-")
        try:
            music_folder = os.path.join(scratch, "music")
            os.makedirs(music_folder)
            print(f"[{label}] making the music with sox ...", flush=True)
            if megabytes is None:
                musics = make_small_music(music_folder, arguments.small)
            else:
                musics = make_music(music_folder, megabytes)
            results.append(measure_project(builder, scratch, label, musics, arguments.runs, other, arguments.bundle))
        finally:
            if arguments.keep:
                print(f"scratch folder kept: {scratch}")
            else:
                shutil.rmtree(scratch, ignore_errors=True)
    conversion = None
    if arguments.wma_minutes > 0:
        scratch = tempfile.mkdtemp(prefix="tunevane-bench-")
        try:
            print(f"[{arguments.wma_minutes}-minute WMA] making the music with ffmpeg ...", flush=True)
            wma = make_wma(scratch, arguments.wma_minutes)
            conversion = measure_conversion(builder, scratch, wma, arguments.wma_minutes, max(1, arguments.wma_runs))
        finally:
            if arguments.keep:
                print(f"scratch folder kept: {scratch}")
            else:
                shutil.rmtree(scratch, ignore_errors=True)
    for result in results:
        report(result)
    if conversion:
        report_conversion(conversion)


if __name__ == "__main__":
    main()
