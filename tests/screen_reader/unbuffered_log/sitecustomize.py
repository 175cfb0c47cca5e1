# Loaded by Python at start-up from PYTHONPATH: the screen reader's debug log, named in
# ORLINDE_SPEECH_LOG, is written a line at a time, so a test can follow what it says as it says it.
import builtins
import os

_open = builtins.open
_log = os.environ.get("ORLINDE_SPEECH_LOG")


def _lineopen(file, mode="r", *args, **kwargs):
    if _log and file == _log and "w" in mode and "b" not in mode:
        kwargs["buffering"] = 1
        return _open(file, mode, **kwargs)
    return _open(file, mode, *args, **kwargs)


builtins.open = _lineopen
