#pragma once

#include "program/AProgramData.h"

#include <QPointer>

#include <atomic>
#include <functional>

class GCodeGeometry;
class AsyncTask;
class GCodeModel;
class GcodeViewParse;
class ProgramData;
class ProgramWithData;

// The parsed toolpath of a loaded program: child data of its ProgramData,
// loaded after the text, rebuilt when the text changes and dropped with it.
// The 3D view draws it; the start-line commands, the machine-bounds check, the
// subprogram binder and the height map read it. The parse runs in a worker
// thread behind a progress dialog. A long program's parse runs on a thread
// of its own and is offered to the jobs that read the same lines
// (AProgramData::offerParse): the job time estimate takes its moves instead
// of lexing and parsing the program a second time.
//
// A build (or the estimate that runs alongside) that runs out of memory
// fails the load with a message naming the line reached, shown to the
// operator; while a caller collects the errors (errorSink), the message goes
// there instead and the model built before stays, for the text the caller
// puts back.
class VisualizerProgramData : public AProgramData
{
    Q_OBJECT
public:
    using VisibleCheck = std::function<bool()>;
    using ParserConfigurator = std::function<void(GcodeViewParse *)>;
    // Work on a freshly built model, run in the build's worker thread right
    // after the parse: the 3D view builds its vertex data here, so that it
    // is ready with the model. It should stop early when the task is
    // cancelled; what it made is then of no use.
    using ModelFinisher = std::function<void(GCodeModel &, AsyncTask *)>;
    // Asked on this object's thread at the start of each build the view
    // shows, for that build's finishing work (none: nothing to do). It reads
    // the settings there, where the worker may not.
    using FinisherFactory = std::function<ModelFinisher()>;

    // While a blocker lives, edits of the program start no rebuild; none
    // follows when it goes.
    class RefreshBlocker
    {
    public:
        explicit RefreshBlocker(VisualizerProgramData *data);
        RefreshBlocker(RefreshBlocker &&other) noexcept;
        RefreshBlocker(const RefreshBlocker &) = delete;
        RefreshBlocker &operator=(const RefreshBlocker &) = delete;
        RefreshBlocker &operator=(RefreshBlocker &&) = delete;
        ~RefreshBlocker();

    private:
        QPointer<VisualizerProgramData> m_data;
    };

    // The parent is the program's ProgramData.
    explicit VisualizerProgramData(AProgramData *parent);
    ~VisualizerProgramData() override;

    // The visualizer data directly below the program data, or null.
    static VisualizerProgramData *of(const AProgramData *data);

    // Asked at each load whether the 3D view shows anything.
    void setVisibleCheck(VisibleCheck check);
    // Sets up the parser (machine kind, arc step, view factors) before each
    // load. Without one a load fails.
    void setParserConfigurator(ParserConfigurator configurator);
    // None at first.
    void setModelFinisher(FinisherFactory factory);
    // The object over whose window the progress dialog shows.
    void setDialogParent(QObject *parent);

    GCodeModel *model() { return m_model; }
    const GCodeModel *model() const { return m_model; }
    GCodeGeometry *geometry();
    const GCodeGeometry *geometry() const;
    ProgramData *programData() const;
    ProgramWithData *program() const;

    // The data is shown: the view was on at the last load and it is loading or loaded.
    bool isShown() const;
    // The view was switched off: drops the display flags of the segments.
    void hide();
    // Rebuilds on a later turn of the event loop, once for any number of
    // calls: a loaded model, or one whose last build the operator aborted.
    void refresh();
    // The last build was aborted by the operator; a refresh builds again.
    bool isRebuildWanted() const { return m_rebuildWanted; }
    RefreshBlocker refreshBlocker() { return RefreshBlocker(this); }
    bool isRefreshEnabled() const { return m_refreshBlocks == 0; }
    // Why the parse of the loaded model stopped before the end of the program
    // (a limit, a subprogram calling itself); empty when it read it all. The
    // model then covers only the lines before that point.
    QString parseError() const { return m_parseError; }

    int memUsage() const override;

protected:
    void loadImpl() override;
    void unloadImpl() override;

private:
    void connectLines();
    void reloadKeepingModel();
    // Logs the error and shows it to the operator.
    void reportError(const QString &error);

    VisibleCheck m_visibleCheck;
    bool m_visible = false;
    QPointer<QObject> m_dialogParent;
    QObject m_receiver;
    ParserConfigurator m_parserConfigurator;
    FinisherFactory m_finisherFactory;
    GCodeModel *m_model;
    int m_refreshBlocks = 0;
    // A rebuild keeps the model shown until the new one is ready. A rebuild
    // that fails or is aborted drops it with the load: the old toolpath does
    // not describe the edited text.
    bool m_keepModel = false;
    bool m_loading = false;
    bool m_redo = false;
    // The program's text was loaded anew while a build waited: the build
    // stopped by the unload of the old text starts again.
    bool m_textReplaced = false;
    bool m_rebuildWanted = false;
    QString m_parseError;
    // Stops the parse of a build that a newer rebuild replaced.
    std::atomic<bool> m_stopParse{false};
};
