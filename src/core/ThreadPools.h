// A bounded task pool: each task runs on a new thread of its own, never more than NumberOfTheads at once,
// and Join waits until all have ended. The pool keeps no idle threads. One owner creates, fills, joins
// and frees a pool; Add and Join may be called from any thread, but a task must not join its own pool
// (it would wait for itself). An exception raised by a task ends its thread and goes no further: tasks
// that must report errors catch them themselves.
#pragma once

#include "rtl/SyncObjs.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace brv {

class TCustomTask {
public:
    virtual ~TCustomTask();
    // The work of the task. The base raises EAbstractError "Abstract Error".
    virtual void Run();
};

class TThreadPool {
public:
    using TMethod = std::function<void()>;
    template <typename T>
    using TMethodOf = std::function<void(const T&)>;

    // A task that calls a method without argument.
    class TTask : public TCustomTask {
    public:
        TMethod Method;
        void Run() override { Method(); }
    };

    // A task that calls a method with one argument, held by value in the task.
    template <typename T>
    class TTaskOf : public TCustomTask {
    public:
        TTaskOf(TMethodOf<T> AMethod, T AParam) : Method(std::move(AMethod)), Param(std::move(AParam)) {}
        TMethodOf<T> Method;
        T Param;
        void Run() override { Method(Param); }
    };

    TThreadPool();
    // Does not wait for running tasks (callers Join first); tasks still running end without harm.
    ~TThreadPool();
    TThreadPool(const TThreadPool&) = delete;
    TThreadPool& operator=(const TThreadPool&) = delete;

    // The limit of tasks running at once; by default the number of processors. A value below 1 counts
    // as 1.
    int NumberOfTheads() const;
    void SetNumberOfTheads(int AValue);

    // Runs the task on a new thread as soon as fewer than NumberOfTheads tasks run; waits until then.
    // The pool takes over the task and frees it when it has run.
    void Add(std::unique_ptr<TCustomTask> ATask);
    void Add(TMethod AMethod);
    // The task keeps its own copy of AValue (a QString its own text); a pointer or reference type still
    // designates the caller's object, which stays the caller's.
    template <typename T>
    void Add(TMethodOf<std::type_identity_t<T>> AMethod, T AValue) {
        static_assert(!std::is_same_v<std::decay_t<std::remove_pointer_t<std::decay_t<T>>>, char>,
                      "pass text as a QString so that the task keeps its own copy");
        Add(std::make_unique<TTaskOf<T>>(std::move(AMethod), std::move(AValue)));
    }

    // Returns when no task runs any more. Belongs to the owner thread, never to one of its tasks.
    void Join();

private:
    class TTaskThread;
    struct TState;

    // Shared with the task threads, so that a thread ending after its pool was freed touches nothing
    // freed.
    std::shared_ptr<TState> FState;
};

}  // namespace brv
