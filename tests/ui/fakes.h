// Test doubles for the dialog interface and the shell: they record what was asked and answer
// from a script.
#pragma once

#include "support/print_qstring.h"
#include "ui/dialog_service.h"
#include "ui/shell.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <ostream>

// One call to message or question, kept in the order the calls arrived.
struct RecordedMessage {
  MessageIcon icon;
  QString title;
  QString text;
};

class FakeDialogs : public DialogService {
 public:
  QList<RecordedMessage> messages;
  // Questions are kept apart from messages so a test can tell a prompt from a plain notice.
  QList<RecordedMessage> questions;
  // The one answer every question gets; without a change by the test it is No.
  bool answerYes = false;
  // Runs while a question is open, before it is answered.
  std::function<void()> duringQuestion;

  QString fileToOpen;
  QString lastOpenTitle;
  QString lastOpenStart;
  QList<FileFilter> lastFilters;
  // Counts openFile calls and openFiles calls made while filesToOpen is set; a test adds it to
  // chooseFolderCalls to prove that no dialog opened.
  int openFileCalls = 0;
  QStringList filesToOpen;  // several files; empty: the one file of fileToOpen

  QString folderToChoose;
  QString lastFolderTitle;
  QString lastFolderStart;
  int chooseFolderCalls = 0;

  void message(QWidget*, MessageIcon icon, const QString& title, const QString& text) override {
    messages.append({icon, title, text});
  }
  bool question(QWidget*, MessageIcon icon, const QString& title, const QString& text) override {
    questions.append({icon, title, text});
    // Runs after the question is recorded, so the callback already finds it in questions.
    if (duringQuestion) duringQuestion();
    return answerYes;
  }
  QString openFile(QWidget*, const QString& title, const QString& startPath,
                   const QList<FileFilter>& filters) override {
    ++openFileCalls;
    lastOpenTitle = title;
    lastOpenStart = startPath;
    lastFilters = filters;
    return fileToOpen;
  }
  QStringList openFiles(QWidget* parent, const QString& title, const QString& startPath,
                        const QList<FileFilter>& filters) override {
    // An empty list hands the call to DialogService's own openFiles, with nothing counted or
    // recorded here.
    if (filesToOpen.isEmpty()) return DialogService::openFiles(parent, title, startPath, filters);
    ++openFileCalls;
    return filesToOpen;
  }
  QString chooseFolder(QWidget*, const QString& title, const QString& startFolder) override {
    ++chooseFolderCalls;
    lastFolderTitle = title;
    lastFolderStart = startFolder;
    return folderToChoose;
  }
  // The colour and font pickers always act as if cancelled.
  std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return std::nullopt; }
  std::optional<QFont> chooseFont(QWidget*, const QFont&) override { return std::nullopt; }
};

class RecordingShell : public ShellOpener {
 public:
  QList<QUrl> opened;
  void open(const QUrl& target) override { opened.append(target); }
};
