// What the road tests share: one run of the road program (Road.cpp), what it said line by line and how it
// ended; the customer's account at the chain and the chain's country list, as the road's plans give them.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace brv {

struct TRoadRun {
    int ExitCode = -1;
    bool Killed = false;
    QStringList Lines;

    // What follows "<AKey> " on each line that begins so.
    QStringList Values(const QString& AKey) const {
        QStringList values;
        for (const QString& line : Lines) {
            if (line.startsWith(AKey + QLatin1Char(' '))) {
                values << line.mid(AKey.size() + 1);
            }
        }
        return values;
    }
    std::string Output() const { return Lines.join(QLatin1Char('\n')).toStdString(); }
};

// Runs the road program with AArguments to its end (at most ten minutes), or kills it as soon as AKillWhen
// holds.
inline TRoadRun RunRoad(const QStringList& AArguments, const std::function<bool()>& AKillWhen = {}) {
    TRoadRun run;
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(BRV_ROAD_PROGRAM), AArguments);
    EXPECT_TRUE(program.waitForStarted(10000));
    QElapsedTimer watch;
    watch.start();
    QByteArray pending;
    const auto read = [&] {
        pending += program.readAllStandardOutput();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            run.Lines << QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
        }
    };
    while (program.state() != QProcess::NotRunning) {
        program.waitForReadyRead(100);
        read();
        if (AKillWhen && AKillWhen()) {
            program.kill();
            program.waitForFinished(10000);
            run.Killed = true;
            break;
        }
        if (watch.elapsed() > 600000) {
            program.kill();
            program.waitForFinished(10000);
            ADD_FAILURE() << "the road took more than ten minutes:\n" << run.Output();
            return run;
        }
    }
    program.waitForFinished(10000);
    read();
    run.ExitCode = run.Killed ? -1 : program.exitCode();
    return run;
}

// The customer data the chain gives for the road's customer (Ana, of Madrid), who logs in as "ana@example.com"
// with the password "clave-ana".
inline QJsonObject RoadCustomer() {
    return QJsonObject{{"Number", "C-1"},
                       {"EmailAddress", "ana@example.com"},
                       {"FirstName", "Ana"},
                       {"LastName", "Núñez García"},
                       {"AddressLine1", "Calle de la Princesa 24"},
                       {"City", "Madrid"},
                       {"StateOrProvince", "Madrid"},
                       {"PostalCode", "28008"},
                       {"CountryCode", "ES"},
                       {"TelephoneNumber", "600123456"}};
}

// The chain's country list: Spain only.
inline QJsonObject RoadCountries() {
    return QJsonObject{
        {"fields", QJsonArray{QJsonArray{"CountryCode", "string.uni", 40, false},
                              QJsonArray{"Name", "string.uni", 40, false},
                              QJsonArray{"PostalCodeMask", "string.uni", 40, false},
                              QJsonArray{"UE", "boolean", 40, false}}},
        {"rows",
         QJsonArray{QJsonObject{
             {"CountryCode", "ES"}, {"Name", "España"}, {"PostalCodeMask", "00000"}, {"UE", "true"}}}}};
}

}  // namespace brv
