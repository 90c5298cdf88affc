# Loaded into gdb by check-late-answer once Ardour has stopped or ended: says how it ended and, for
# a crash, whose frames the fault is in, by the file each frame's code is mapped from.
#   "ours"             the first frame above the system libraries is the plug-in's (Quorvane.so),
#                      or the fault is a jump to no code (a call through a freed object's table)
#                      made right out of the plug-in's frame;
#   "Ardour's answer"  that frame is Ardour's, with the plug-in's frames below it: Ardour answering
#                      a call of ours, reading what it has torn down meanwhile;
#   "Ardour's own"     no frame of the plug-in on that stack.
# A fault of "ours" made while the crashing thread was inside a call of the plug-in's into an
# Ardour handler (late-answer.c's slots) that Ardour destroyed during that call is Ardour's answer
# reading its torn-down object instead:
#   "Ardour's answer reading its torn-down object (memory reused)"  a new handler was made at its
#                      address meanwhile, so the answer read that instance's members (its controller);
#   "Ardour's answer reading its torn-down object (freed)"          destroyed, not yet reused.
# Prints one "crash: <class>" line; the calls the crashing thread was inside ("inside: ..."), with
# the controller the handler's memory held when the call entered and holds now (another one: the
# answer is reading a new instance's); the calls other threads were inside ("elsewhere: ..."); the
# crashing thread's frames; and for "ours" and a torn-down object every thread's.
import re
import struct

import gdb

SYSTEM = re.compile(r"/(libc|libstdc\+\+|libgcc_s|libm|libpthread)\.so(\.[0-9.]+)?$|/ld-linux[^/]*$|/late-answer\.so$")
MODULE = "/Quorvane.so"


def system(path):
    # Matched with the version suffix the files are mapped under (libc.so.6), so that a fault
    # raised by the C library (an abort on a corrupted heap) is put down to the frames calling it.
    return path is not None and SYSTEM.search(path) is not None


def mappings(pid):
    found = []
    with open("/proc/%d/maps" % pid) as maps:
        for line in maps:
            parts = line.split(None, 5)
            low, high = (int(x, 16) for x in parts[0].split("-"))
            found.append((low, high, "x" in parts[1], parts[5].strip() if len(parts) > 5 else ""))
    return found


def mapped(maps, address):
    """The file whose code holds the address, "" for memory of no file, None for no code."""
    for low, high, executable, path in maps:
        if low <= address < high:
            return path if executable else None
    return None


def frames():
    listed, frame = [], gdb.newest_frame()
    while frame is not None and len(listed) < 200:
        listed.append(frame)
        try:
            frame = frame.older()
        except gdb.error:
            break
    return listed


def describe(maps, frame, index):
    pc = frame.pc()
    path = mapped(maps, pc if index == 0 else pc - 1)
    return pc, path, "#%-3d 0x%016x %s  [%s]" % (index, pc, frame.name() or "??", path if path is not None else "no code")


def flights(inferior):
    """late-answer.c's calls of the plug-in's still inside a handler:
    (handler, what, thread, freed, reused, call, the controller at entry, the controller now)."""
    try:
        at = int(gdb.parse_and_eval("(unsigned long) &quorvaneLateAnswerFlights"))
        size = int(gdb.parse_and_eval("*(unsigned long*) &quorvaneLateAnswerFlightSize"))
        offset = int(gdb.parse_and_eval("*(long*) &quorvaneLateAnswerControllerAt"))
    except gdb.error:
        return []
    if size != struct.calcsize("<QQqii16sQQ"):
        print("late-answer.c's slots are not laid out as this script reads them")
        return []
    count, found = 64, []
    raw = bytes(inferior.read_memory(at, size * count))
    for i in range(count):
        handler, what, thread, freed, reused, _, call, entered = struct.unpack_from("<QQqii16sQQ", raw, i * size)
        now = 0
        if offset >= 0 and handler not in (0, 0xFFFFFFFFFFFFFFFF):
            try:
                now = int.from_bytes(bytes(inferior.read_memory(handler + offset, 8)), "little")
            except gdb.MemoryError:
                pass
        if handler in (0, 0xFFFFFFFFFFFFFFFF):
            continue
        try:
            text = bytes(inferior.read_memory(what, 32)).split(b"\0")[0].decode() if what else "?"
        except gdb.MemoryError:
            text = "?"
        found.append((handler, text, thread, freed, reused, call, entered, now))
    return found


def classify():
    inferior = gdb.selected_inferior()
    if inferior.pid == 0 or not inferior.threads():
        print("ended: %s" % gdb.convenience_variable("_exitcode"))
        return
    signal = gdb.convenience_variable("_siginfo")
    number = int(signal["si_signo"]) if signal is not None else 0
    maps = mappings(inferior.pid)
    thread = gdb.selected_thread()
    listed = frames()
    lines, paths = [], []
    for index, frame in enumerate(listed):
        pc, path, line = describe(maps, frame, index)
        lines.append(line)
        paths.append(path)

    verdict, why = None, ""
    for index, path in enumerate(paths):
        if system(path):
            continue
        if path is None and index == 0:
            # A jump to no code: the call that made it pushed where it came from.
            sp = int(gdb.parse_and_eval("$sp"))
            came = int.from_bytes(bytes(inferior.read_memory(sp, 8)), "little")
            origin = mapped(maps, came - 1)
            why = "a jump to no code from 0x%x [%s]" % (came, origin)
            if origin is not None and origin.endswith(MODULE):
                verdict = "ours"
            elif any(p is not None and p.endswith(MODULE) for p in paths):
                verdict = "Ardour's answer"
            else:
                verdict = "Ardour's own"
        elif path is not None and path.endswith(MODULE):
            verdict, why = "ours", "faulting in frame #%d of the plug-in" % index
        elif any(p is not None and p.endswith(MODULE) for p in paths[index + 1:]):
            verdict, why = "Ardour's answer", "faulting in frame #%d of %s, the plug-in's frames below" % (index, path)
        else:
            verdict, why = "Ardour's own", "faulting in frame #%d of %s, no frame of the plug-in" % (index, path)
        break
    if verdict is None:
        verdict, why = "Ardour's own", "only system frames"

    lwp = thread.ptid[1]
    every = flights(inferior)
    inside = [f for f in every if f[2] == lwp]
    if verdict == "ours":
        if any(f[4] for f in inside):
            verdict = "Ardour's answer reading its torn-down object (memory reused)"
        elif any(f[3] for f in inside):
            verdict = "Ardour's answer reading its torn-down object (freed)"

    print("crash: %s (signal %d on thread \"%s\": %s)" % (verdict, number, thread.name, why))
    for handler, what, _, freed, reused, call, entered, now in inside:
        print("inside: the plug-in's call %d, %s into the handler 0x%x; during it Ardour %s" % (
            call, what, handler, "destroyed it and made a new handler at its address" if reused
            else "destroyed it" if freed else "neither destroyed nor replaced it"))
        if entered or now:
            print("inside: the controller at that address: 0x%x when the call entered, 0x%x now%s" % (
                entered, now, "" if entered == now else " (another)"))
    if not inside:
        print("inside: no call of the plug-in's into a handler on this thread")
    # On other threads: an answer still reading (or writing) a handler Ardour destroyed may have
    # corrupted what this thread then faults on.
    for handler, what, thread_id, freed, reused, call, entered, now in every:
        if thread_id != lwp:
            print("elsewhere: the plug-in's call %d, %s into the handler 0x%x on thread %d; during it Ardour %s" % (
                call, what, handler, thread_id, "destroyed it and made a new handler at its address" if reused
                else "destroyed it" if freed else "neither destroyed nor replaced it"))
    for line in lines:
        print("    " + line)
    if verdict == "ours" or verdict.startswith("Ardour's answer reading its torn-down object"):
        print("all threads:")
        gdb.execute("thread apply all bt", to_string=False)


classify()
