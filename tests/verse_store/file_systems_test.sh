#!/usr/bin/env bash
# The verse file on each kind of disk it is kept on: Linux's own file systems on a disk image,
# a USB stick or a shared Windows partition through their FUSE drivers, a folder over ssh, memory,
# and an overlay. Each is made and mounted here, as root, and on each the default file is built,
# verses are added to a file and to no file, two programs add at once, an Add is killed at each of
# its system calls, and an Add meets a full disk. Prints a table of the cases on each.
# A file system that cannot be made or mounted here is reported skipped, and so is the whole test
# when none can be.
#   file_systems_test.sh VERSE_WRITER TEST_DATA
set -uo pipefail
. "$(dirname "$0")/../support/fail.sh"
. "$(dirname "$0")/../support/waitfor.sh"

writer=$1
data=$2
# What ctest's SKIP_RETURN_CODE for this test is set to, as automake has it.
skipped=77
# Seconds a writer may take before it counts as hung.
patience=60
# Each of two writers adding at once: how many verses of how many bytes.
concurrentcount=200
concurrentsize=3000
# What a full disk keeps free, and the verse added there: larger than that room, and below the
# 64 KiB a verse is cut to when read, so one that goes in reads back whole.
room=16K
bigsize=49152
# Big enough for a few copies of the verse file, small enough to fill in a moment.
memorysize=16m
# Ports tried for sshd, each chosen at random: another program may take one first.
sshdattempts=5
# What the shell reports for a process ended by SIGKILL.
killedstatus=137

export PATH=$PATH:/usr/sbin:/sbin
# LeakSanitizer cannot work under a tracer.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

filesystems=(ext4 xfs btrfs ntfs exfat fat32 sshfs tmpfs overlay)
# The full disk comes last: it leaves the disk full.
cases=(build add_to_file add_new two_at_once killed_add killed_create full_disk)
declare -A headings=([build]="build" [add_to_file]="add" [add_new]="add new"
    [two_at_once]="2 at once" [killed_add]="kill add" [killed_create]="kill new"
    [full_disk]="disk full")
# A verse as typed in the box: a line break, quotes, punctuation, runs of spaces, letters beyond
# ASCII.
verse=$'Psalm 46:10  Be still, and know: I am God.\r\nSelah, it\'s "still" — Ω café'
later="Added after the kill"

work=$(mktemp -d)
printf '"first"\r\n' >"$work/first"
# The file each case finds at the verse file's name; the others find none.
declare -A fixtures=([add_to_file]=$data/hand_edited.txt [two_at_once]=$work/first
    [killed_add]=$data/hand_edited.txt [full_disk]=$data/default_prayerv.txt)

mounts=()
loops=()
sshd=
madeprivsep=
port=

unmount() {
    mountpoint -q "$1" || return 0
    # A FUSE driver may still be busy with the last calls for a moment.
    waitfor umount "$1" || umount -l "$1"
}

stopsshd() {
    [ -n "$sshd" ] || return 0
    kill "$sshd" 2>/dev/null
    wait "$sshd" 2>/dev/null
    sshd=
}

# Undoes what one file system's row made, latest first.
teardown() {
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        unmount "${mounts[i]}"
    done
    mounts=()
    for i in "${loops[@]}"; do
        losetup -d "$i"
    done
    loops=()
    stopsshd
}

cleanup() {
    teardown
    [ -z "$madeprivsep" ] || rmdir /run/sshd
    # Never into a file system that could not be unmounted.
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Making and mounting. Each sets `why` when it cannot.

needs() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || {
            why="$tool is not installed"
            return 1
        }
    done
}

# Runs a command that makes or mounts a file system; when it fails, what it said is why.
making() {
    "$@" >"$row/making" 2>&1 || {
        why="$* failed: $(tail -n 3 "$row/making" | tr '\n' ' ')"
        return 1
    }
}

# A sparse disk image of SIZE made by MKFS..., on a loop device as a USB stick is: sets `device`.
diskimage() {
    local size=$1
    shift
    truncate -s "$size" "$row/image" && making "$@" "$row/image" || return 1
    device=$(losetup -f --show "$row/image" 2>"$row/making") || {
        why="no loop device: $(cat "$row/making")"
        return 1
    }
    loops+=("$device")
}

# Runs a command that mounts a file system at its last argument, to be unmounted with the row.
mountedat() {
    making "$@" && mounts+=("${@: -1}")
}

# Small images, as large as each mkfs asks: xfs takes no less than 300 MiB, FAT32 some 33 MiB,
# btrfs over 100 MiB.
mount_ext4() {
    needs mkfs.ext4 && diskimage 32M mkfs.ext4 -q -F && mountedat mount -t ext4 "$device" "$mnt"
}
mount_xfs() {
    needs mkfs.xfs && diskimage 300M mkfs.xfs -q -f && mountedat mount -t xfs "$device" "$mnt"
}
mount_btrfs() {
    needs mkfs.btrfs && diskimage 120M mkfs.btrfs -q -f &&
        mountedat mount -t btrfs "$device" "$mnt"
}
mount_ntfs() {
    needs mkntfs ntfs-3g && diskimage 16M mkntfs -q -F -f && mountedat ntfs-3g "$device" "$mnt"
}
mount_exfat() {
    needs mkfs.exfat mount.exfat-fuse && diskimage 16M mkfs.exfat &&
        mountedat mount.exfat-fuse "$device" "$mnt"
}
mount_fat32() {
    needs mkfs.fat fusefat && diskimage 40M mkfs.fat -F 32 &&
        mountedat fusefat -o rw+ "$device" "$mnt"
}
mount_tmpfs() { mountedat mount -t tmpfs -o size=$memorysize verses "$mnt"; }

mount_overlay() {
    local layers=$row/layers name
    mkdir "$layers" && mountedat mount -t tmpfs -o size=$memorysize layers "$layers" || return 1
    mkdir "$layers/lower" "$layers/upper" "$layers/work"
    # The files found at the name stand in the lower layer: the Add copies them up first.
    for name in "${!fixtures[@]}"; do
        mkdir "$layers/lower/$name" && cp "${fixtures[$name]}" "$layers/lower/$name/prayerv.txt"
    done
    mountedat mount -t overlay \
        -o "lowerdir=$layers/lower,upperdir=$layers/upper,workdir=$layers/work" verses "$mnt"
}

# Whether our sshd answers on `port`, and not another program that took it first.
listening() { ss -Hltnp "sport = :$port" | grep -q "pid=$sshd,"; }

# An sshd of our own on a free port of the loopback, with a host key and a user's key made here.
startsshd() {
    local keys=$work/ssh
    mkdir "$keys" && making ssh-keygen -q -t ed25519 -N '' -f "$keys/host" &&
        making ssh-keygen -q -t ed25519 -N '' -f "$keys/user" || return 1
    cp "$keys/user.pub" "$keys/authorized_keys"
    # The folder sshd drops its privileges into, which the system makes when it runs sshd itself.
    if [ ! -d /run/sshd ]; then
        mkdir -m 0755 /run/sshd && madeprivsep=yes
    fi
    for _ in $(seq $sshdattempts); do
        port=$((20000 + RANDOM % 40000))
        ss -Hltn "sport = :$port" | grep -q . && continue
        cat >"$keys/sshd_config" <<EOF
ListenAddress 127.0.0.1:$port
HostKey $keys/host
AuthorizedKeysFile $keys/authorized_keys
PidFile none
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
Subsystem sftp internal-sftp
EOF
        "$(command -v sshd)" -D -e -f "$keys/sshd_config" 2>"$keys/log" &
        sshd=$!
        waitfor listening && return 0
        stopsshd
    done
    why="sshd did not start: $(tail -n 3 "$keys/log" | tr '\n' ' ')"
    return 1
}

# A folder of a small file system in memory, served by sftp from this machine.
mount_sshfs() {
    needs sshfs sshd ssh-keygen ss && startsshd || return 1
    local served=$row/served
    mkdir "$served" && mountedat mount -t tmpfs -o size=$memorysize served "$served" || return 1
    mountedat sshfs -F /dev/null -p "$port" -o "IdentityFile=$work/ssh/user" \
        -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes \
        -o LogLevel=ERROR "root@127.0.0.1:$served" "$mnt"
}

# What the cases use.

skip() {
    echo "SKIP: $*"
    exit $skipped
}

run() { timeout "$patience" "$writer" "$@"; }

# The records of FILE as the program reads them, one a line, as verse_writer list prints them.
listing() { run list "$1"; }

# How verse_writer list prints a record holding TEXT.
listed() {
    local text=${1//\\/\\\\}
    text=${text//$'\r'/\\r}
    text=${text//$'\n'/\\n}
    printf '[%s]\n' "$text"
}

shown() { od -c "$1" | tail -n 6; }

# The case's own folder, with the case's fixture at the verse file's name unless it stands there.
folderfor() {
    local folder=$mnt/$1
    mkdir -p "$folder" || fail "cannot make $folder"
    if [ -n "${fixtures[$1]:-}" ] && [ ! -e "$folder/prayerv.txt" ]; then
        cp "${fixtures[$1]}" "$folder/prayerv.txt" || fail "cannot put the fixture in place"
    fi
    echo "$folder"
}

# What FOLDER holds besides the verse file and NAMES.
strays() {
    local folder=$1 name
    shift
    find "$folder" -mindepth 1 -maxdepth 1 -printf '%f\n' | while read -r name; do
        [[ " prayerv.txt $* " == *" $name "* ]] || printf ' %s' "$name"
    done
}

nothingbeside() {
    local left
    left=$(strays "$@")
    [ -z "$left" ] || fail "left beside the verse file:$left"
}

case_build() {
    local folder
    folder=$(folderfor build) || exit 1
    run build "$folder/prayerv.txt" 2>"$row/error" || fail "building failed: $(cat "$row/error")"
    cmp -s "$folder/prayerv.txt" "$data/default_prayerv.txt" ||
        fail "the file built is not the five default verses: $(shown "$folder/prayerv.txt")"
    nothingbeside "$folder"
}

case_add_to_file() {
    local folder file
    folder=$(folderfor add_to_file) || exit 1
    file=$folder/prayerv.txt
    cp "$file" "$row/before"
    listing "$file" >"$row/expected" 2>"$row/error" ||
        fail "cannot read the file: $(cat "$row/error")"
    listed "$verse" >>"$row/expected"
    run append "$file" "$verse" 2>"$row/error" || fail "the Add failed: $(cat "$row/error")"
    cmp -s "$row/before" <(head -c "$(stat -c %s "$row/before")" "$file") ||
        fail "the old bytes changed: $(shown "$file")"
    listing "$file" | cmp -s - "$row/expected" ||
        fail "the file does not read as before and the verse: $(listing "$file" | tail -n 2)"
    nothingbeside "$folder"
}

case_add_new() {
    local folder
    folder=$(folderfor add_new) || exit 1
    run append "$folder/prayerv.txt" "$verse" 2>"$row/error" ||
        fail "the Add failed: $(cat "$row/error")"
    printf '"%s"\r\n' "$verse" | cmp -s - "$folder/prayerv.txt" ||
        fail "the new file does not hold the verse alone: $(shown "$folder/prayerv.txt")"
    listed "$verse" | cmp -s - <(listing "$folder/prayerv.txt") ||
        fail "the verse does not read as typed: $(listing "$folder/prayerv.txt")"
    nothingbeside "$folder"
}

case_two_at_once() {
    local folder file one two status=
    # fusefat's own fault: after one descriptor appends, reads through another stop at the old end
    # while fstat gives the new size, so neither writer can read what the other wrote.
    [ "$fs" != fat32 ] || skip "fusefat reads stop at the old end after another descriptor appends"
    folder=$(folderfor two_at_once) || exit 1
    file=$folder/prayerv.txt
    run appendmany "$file" $concurrentcount $concurrentsize one 2>"$row/error_one" &
    one=$!
    run appendmany "$file" $concurrentcount $concurrentsize two 2>"$row/error_two" &
    two=$!
    wait $one || status+=" the first writer failed: $(cat "$row/error_one")"
    wait $two || status+=" the second writer failed: $(cat "$row/error_two")"
    [ -z "$status" ] || fail "$status"
    listing "$file" >"$row/listing" 2>"$row/error" ||
        fail "cannot read the file: $(cat "$row/error")"
    # Each writer's records stand whole, in the order it wrote them (numbered_verse.h's shape).
    local wrong
    wrong=$(awk -v count=$concurrentcount -v size=$concurrentsize '
        BEGIN { padding = sprintf("%*s", size, ""); gsub(/ /, "x", padding) }
        NR == 1 { if ($0 != "[first]") print "the first record is now " substr($0, 1, 60); next }
        {
            text = substr($0, 2, length($0) - 2)
            tag = substr(text, 1, index(text, ":") - 1)
            start = tag ":" (seen[tag] + 0) ":"
            whole = start substr(padding, 1, size - length(start))
            if ((tag == "one" || tag == "two") && text == whole)
                seen[tag]++
            else if (!reported++)
                print "record " NR " is not whole or out of order: " substr(text, 1, 60) "..."
        }
        END {
            if (seen["one"] != count || seen["two"] != count || NR != 2 * count + 1)
                printf "%d records; whole and in order: %d of the first writer, %d of the " \
                    "second, of %d each\n", NR, seen["one"], seen["two"], count
        }' "$row/listing")
    [ -z "$wrong" ] || fail "$wrong"
    nothingbeside "$folder"
}

# Fills the file system FILE is on, all but a little room.
fill() {
    local filler=$1
    # Larger than any disk here: dd stops at the end of the room, with the reason the driver
    # gives (some say "Operation not permitted" or "Input/output error" there).
    dd if=/dev/zero of="$filler" bs=1M count=1024 2>"$row/dd" && fail "the disk did not fill up"
    echo "filling: $(head -n 1 "$row/dd")"
    dd if=/dev/zero of="$filler" bs=4K count=65536 oflag=append conv=notrunc 2>/dev/null &&
        fail "the disk did not fill up"
    if ! truncate -s "-$room" "$filler" || ! sync -f "$filler"; then
        fail "cannot make room on the full disk"
    fi
}

case_full_disk() {
    local folder file big status=0
    folder=$(folderfor full_disk) || exit 1
    file=$folder/prayerv.txt
    cp "$file" "$row/before"
    listing "$file" >"$row/expected" 2>"$row/error" ||
        fail "cannot read the file: $(cat "$row/error")"
    big="Psalm 119:96  $(head -c $bigsize /dev/zero | tr '\0' v)"
    listed "$big" >>"$row/expected"
    fill "$folder/filler"
    echo "room: $(stat -f -c '%a blocks of %S bytes free to users, %f in all' "$folder")"
    run append "$file" "$big" 2>"$row/error" || status=$?
    echo "the Add: status $status: $(cat "$row/error")"
    if [ "$status" = 0 ]; then
        listing "$file" | cmp -s - "$row/expected" ||
            fail "the Add succeeded, but the file does not read as before and the verse:" \
                "$(listing "$file" | tail -n 1 | head -c 200)"
    else
        [ "$status" = 1 ] || fail "the Add ended with status $status: $(cat "$row/error")"
        grep -qF "$file" "$row/error" ||
            fail "the message does not name the file: $(cat "$row/error")"
        cmp -s "$row/before" "$file" ||
            fail "the failed Add changed the file: $(stat -c %s "$row/before") bytes before," \
                "$(stat -c %s "$file") now: $(shown "$file")"
    fi
    nothingbeside "$folder" filler
}

# The system calls of the traced Add in TRACE that work in FILE's folder (on the file, on one made
# beside it, on the folder itself), from the first that names one of them, each as its name and
# its number among the calls of that name: "write 2".
stepsof() {
    awk -v inside="\"$(dirname "$1")/" -v folder="\"$(dirname "$1")\"" '
        { sub(/^[0-9]+ +/, "") }
        /^(\+\+\+|---)/ || !/\(/ { next }
        {
            call = substr($0, 1, index($0, "(") - 1)
            at = ++seen[call]
            arguments = substr($0, index($0, "(") + 1)
            target = arguments
            sub(/[,)].*/, "", target)
            names = call != "execve" && (index(arguments, inside) || index(arguments, folder))
            started = started || names
            if (!started || (!names && !(target in opened)))
                next
            print call, at
            if (names && call ~ /^open/ && $0 !~ / = -[0-9]/) {
                result = $0
                sub(/.* = /, "", result)
                opened[result] = 1
            }
            if (call == "close")
                delete opened[target]
        }' "$2"
}

# What went wrong at the step `step` of killedat.
problem() {
    [ "$(tail -n 1 "$row/problems" 2>/dev/null | cut -d: -f1)" = "$step" ] || wrong=$((wrong + 1))
    echo "$step: $*" >>"$row/problems"
}

# An Add to a folder holding FIXTURE (none when empty) killed at each of its system calls in turn:
# each time the file is as it was, or holds what a clean Add appends, and an Add after that
# succeeds and leaves nothing beside the file.
killedat() {
    local name=$1 fixture=$2 count=0 wrong=0 base steps call at folder status step expected left
    local list
    command -v strace >/dev/null || skip "strace is not installed"
    base=$(folderfor "$name") || exit 1
    rm -f "$row/old" "$row/problems"
    [ -z "$fixture" ] || cp "$fixture" "$row/old"
    mkdir "$base/clean"
    [ -z "$fixture" ] || cp "$fixture" "$base/clean/prayerv.txt"
    timeout "$patience" strace -f -qq -o "$row/trace" "$writer" append "$base/clean/prayerv.txt" \
        "$verse" 2>"$row/error" || fail "a clean Add failed: $(cat "$row/error")"
    cp "$base/clean/prayerv.txt" "$row/clean"
    # What the file reads as after the next Add, where a kill left it as it was, or as a clean Add
    # leaves it.
    : >"$row/fromold"
    [ -z "$fixture" ] || listing "$row/old" >"$row/fromold"
    listing "$row/clean" >"$row/fromclean"
    listed "$later" | tee -a "$row/fromold" >>"$row/fromclean"
    # Made at its own name, created exclusively: the file system has no other way.
    local inplace=
    ! grep -qE "openat\(.*/clean/prayerv.txt\", [^)]*O_EXCL" "$row/trace" || inplace=yes
    steps=$(stepsof "$base/clean/prayerv.txt" "$row/trace")
    [ -n "$steps" ] ||
        fail "no system call of the Add works on the verse file: $(tail -n 20 "$row/trace")"
    # The steps come on a descriptor of their own, kept from what the loop runs.
    while read -r call at <&3; do
        count=$((count + 1))
        folder=$base/$count
        mkdir "$folder"
        [ -z "$fixture" ] || cp "$fixture" "$folder/prayerv.txt"
        status=0
        # Braced so the shell does not report the kill.
        {
            timeout "$patience" strace -f -qq -o "$row/killed" -e trace="$call" \
                -e inject="$call:signal=KILL:when=$at" "$writer" append "$folder/prayerv.txt" \
                "$verse" 2>"$row/error" || status=$?
        } 2>/dev/null
        step="killed at $call #$at"
        if [ "$status" != $killedstatus ]; then
            problem "not killed there, the Add ended with status $status: $(cat "$row/error")"
            continue
        fi
        expected=
        if [ ! -e "$folder/prayerv.txt" ] && [ -n "$fixture" ]; then
            problem "the file is gone"
        elif [ ! -e "$folder/prayerv.txt" ] || cmp -s "$folder/prayerv.txt" "$row/old"; then
            expected=$row/fromold
        elif cmp -s "$folder/prayerv.txt" "$row/clean"; then
            expected=$row/fromclean
        elif [ -z "$fixture" ] && [ -n "$inplace" ] &&
            cmp -s -n "$(stat -c %s "$folder/prayerv.txt")" "$folder/prayerv.txt" "$row/clean"; then
            # Where the file system makes a file only at its name, a kill may leave part of it.
            expected=$row/lastonly
        else
            problem "the file is neither as it was nor as a clean Add leaves it:" \
                "$(shown "$folder/prayerv.txt" | tr '\n' ' ')"
        fi
        if ! run append "$folder/prayerv.txt" "$later" 2>"$row/error"; then
            problem "the next Add failed: $(cat "$row/error")"
        elif [ "$expected" = "$row/lastonly" ]; then
            listing "$folder/prayerv.txt" | tail -n 1 | cmp -s - <(listed "$later") ||
                problem "after the next Add its verse does not read as typed:" \
                    "$(listing "$folder/prayerv.txt" | tail -n 3 | tr '\n' ' ')"
        elif [ -n "$expected" ] && ! listing "$folder/prayerv.txt" | cmp -s - "$expected"; then
            problem "after the next Add the file does not read as before and that verse:" \
                "$(listing "$folder/prayerv.txt" | tail -n 3 | tr '\n' ' ')"
        fi
        left=$(strays "$folder")
        [ -z "$left" ] || problem "left beside the verse file after the next Add:$left"
    done 3<<<"$steps"
    list=${steps// / #}
    echo "killed at each of $count steps: ${list//$'\n'/, }"
    [ $wrong = 0 ] || fail "wrong at $wrong of $count steps:"$'\n'"$(cat "$row/problems")"
}

case_killed_add() { killedat killed_add "${fixtures[killed_add]}"; }
case_killed_create() { killedat killed_create ""; }

# The matrix.

declare -A result
details=
ran=no
for fs in "${filesystems[@]}"; do
    row=$work/$fs
    mnt=$row/mnt
    mkdir -p "$mnt"
    why=
    if [ "$(id -u)" != 0 ]; then
        why="mounting needs root"
    elif "mount_$fs"; then
        ran=yes
        echo "$fs: mounted, $(findmnt -n -o FSTYPE,OPTIONS "$mnt")"
        for case in "${cases[@]}"; do
            ("case_$case") >"$row/$case.log" 2>&1
            status=$?
            if [ $status = 0 ]; then
                result[$fs,$case]=PASS
                [ ! -s "$row/$case.log" ] ||
                    details+="$fs, ${headings[$case]}: $(tr '\n' ' ' <"$row/$case.log")"$'\n'
            elif [ $status = $skipped ]; then
                result[$fs,$case]=SKIP
                details+="$fs, ${headings[$case]}: $(tail -n 1 "$row/$case.log")"$'\n'
            else
                result[$fs,$case]=FAIL
                details+="$fs, ${headings[$case]}: FAILED"$'\n'
                details+="$(sed 's/^/    /' "$row/$case.log")"$'\n'
            fi
        done
    else
        why=${why:-mounting failed}
    fi
    if [ -n "$why" ]; then
        details+="$fs: SKIPPED, $why"$'\n'
        for case in "${cases[@]}"; do
            result[$fs,$case]=SKIP
        done
    fi
    teardown
    rm -rf --one-file-system "$row"
done

printf '%s' "$details"
printf '%-10s' ""
for case in "${cases[@]}"; do
    printf ' %-10s' "${headings[$case]}"
done
echo
failed=no
for fs in "${filesystems[@]}"; do
    printf '%-10s' "$fs"
    for case in "${cases[@]}"; do
        printf ' %-10s' "${result[$fs,$case]}"
        [ "${result[$fs,$case]}" != FAIL ] || failed=yes
    done
    echo
done
[ $ran = yes ] || exit $skipped
[ $failed = no ]
