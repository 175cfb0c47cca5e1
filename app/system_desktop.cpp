#include "system_desktop.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#ifdef Q_OS_WIN
#include "win32/notepad.h"
#else
#include <QDir>
#include <QSocketNotifier>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// The caption of every message box: the program's name.
const QString messagecaption = QStringLiteral("Orlinde");

void showmessage(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, messagecaption, QString::fromStdString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

// Lets the windows paint, and nothing else, while an Add waits for the verse file.
void waitpainting(std::chrono::milliseconds time)
{
    QEventLoop waiting;
    QTimer::singleShot(time, &waiting, &QEventLoop::quit);
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

#ifndef Q_OS_WIN
namespace {

// A file descriptor of this process, closed when it goes.
class ScopedFd
{
public:
    explicit ScopedFd(int fd) : fd_(fd) {}
    ScopedFd(ScopedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ~ScopedFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    ScopedFd& operator=(ScopedFd&&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// How the opener is started: its input empty, what it says to `standarderror`, and every signal
// at the system's default, whatever this program set for itself (it ignores SIGXFSZ).
class SpawnSetup
{
public:
    explicit SpawnSetup(int standarderror)
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions_, standarderror, STDERR_FILENO);
        posix_spawnattr_init(&attributes_);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&attributes_, &all);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup()
    {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// The desktop's opener at work on a file, watched while the program runs. Where a desktop runs
// it hands the file to the desktop's application and ends; where none does, it runs the editor
// itself and lasts as long as the editor. When it cannot open the file (no application for it, one
// that would not start) it says why and ends with a failure status. When the program ends first,
// it lets go of the opener without ending it, so the user's editor stays open with whatever is
// being edited; and as what the opener and its editor say goes to a file, not to a pipe, none of
// their writes meets a pipe that nobody reads any more.
class Opener : public QObject
{
public:
    // `failed` gets the reason when the opener ends with a failure: what it said, or its status.
    Opener(pid_t pid, ScopedFd watch, std::unique_ptr<QTemporaryFile> said,
           std::function<void(const QString& reason)> failed)
        : QObject(QCoreApplication::instance()), pid_(pid), watch_(std::move(watch)),
          said_(std::move(said)), failed_(std::move(failed))
    {
        setObjectName(QStringLiteral("opener"));
        auto* ending = new QSocketNotifier(watch_.get(), QSocketNotifier::Read, this);
        connect(ending, &QSocketNotifier::activated, this, [this, ending] {
            ending->setEnabled(false);
            ended();
        });
    }

private:
    void ended()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        deleteLater();
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return;
        said_->seek(0);
        QString reason = QString::fromLocal8Bit(said_->readAll()).trimmed();
        if (reason.isEmpty())
            reason = WIFEXITED(status)
                         ? QObject::tr("xdg-open ended with status %1").arg(WEXITSTATUS(status))
                         : QObject::tr("xdg-open was ended by signal %1").arg(WTERMSIG(status));
        failed_(reason);
    }

    const pid_t pid_;
    const ScopedFd watch_;
    const std::unique_ptr<QTemporaryFile> said_;
    const std::function<void(const QString& reason)> failed_;
};

QString systemreason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

void openindesktop(const std::string& file,
                   const std::function<void(const std::string& failure)>& failed)
{
    // The path as the system names it, bytes that need not be UTF-8 (a folder made on an older
    // system): the opener gets those very bytes, percent-encoded; only the message decodes them.
    const std::string absolute = std::filesystem::absolute(file).native();
    const QString path = QString::fromLocal8Bit(absolute);
    const auto cannotopen = [path](const QString& reason) {
        return QObject::tr("Could not open \"%1\" in a text editor: %2")
            .arg(QDir::toNativeSeparators(path), reason)
            .toStdString();
    };
    auto said = std::make_unique<QTemporaryFile>();
    if (!said->open())
        throw std::runtime_error(cannotopen(said->errorString()));
    std::string program = "xdg-open";
    std::string url =
        "file://" + QByteArray::fromStdString(absolute).toPercentEncoding("/").toStdString();
    char* const arguments[] = {program.data(), url.data(), nullptr};
    const SpawnSetup setup(said->handle());
    pid_t pid = 0;
    if (const int error = posix_spawnp(&pid, program.c_str(), setup.actions(), setup.attributes(),
                                       arguments, environ))
        throw std::runtime_error(
            cannotopen(QObject::tr("xdg-open could not be started: %1").arg(systemreason(error))));
    // Nothing waits for it: the window goes on, and a failure is reported when it comes. (The
    // system call itself: Debian 12's C library declares its pidfd_open for C programs only.)
    ScopedFd watch(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (watch.get() < 0)
        throw std::runtime_error(
            cannotopen(QObject::tr("xdg-open could not be watched: %1").arg(systemreason(errno))));
    new Opener(pid, std::move(watch), std::move(said),
               [failed, cannotopen](const QString& reason) { failed(cannotopen(reason)); });
}
#endif

void reportfailure(const QString& failure)
{
    QMessageBox box(QMessageBox::Critical, messagecaption,
                    failure + QLatin1Char('\n') + QObject::tr("Orlinde will now close."),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

Desktop systemdesktop()
{
    const std::function<void(const std::string&)> fail = [](const std::string& failure) {
        reportfailure(QString::fromStdString(failure));
        QCoreApplication::exit(1);
    };
    const auto failed = std::make_shared<bool>(false);
#ifdef Q_OS_WIN
    const std::function<void(const std::string&)> starteditor = startnotepad;
#else
    // A failure the opener reports later ends the program as one thrown at once would: once.
    const auto starteditor = [fail, failed](const std::string& file) {
        openindesktop(file, [fail, failed](const std::string& failure) {
            if (*failed)
                return;
            *failed = true;
            fail(failure);
        });
    };
#endif
    return Desktop{
        .showmessage = showmessage,
        .starteditor = starteditor,
        .waitpainting = waitpainting,
        .fail = fail,
        .failed = failed,
    };
}
