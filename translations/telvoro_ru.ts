<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
<context>
    <name>telvoro::HistoryBox</name>
    <message>
        <source>Sent</source>
        <translation>Отправлено</translation>
    </message>
    <message>
        <source>Not confirmed</source>
        <translation>Не подтверждено</translation>
    </message>
    <message>
        <source>Rejected</source>
        <translation>Отклонено</translation>
    </message>
    <message>
        <source>Not sent</source>
        <translation>Не отправлено</translation>
    </message>
    <message>
        <source>Log message texts</source>
        <translation>Сохранять тексты сообщений</translation>
    </message>
    <message>
        <source>History</source>
        <translation>История</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Время</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Номер</translation>
    </message>
    <message>
        <source>Gate</source>
        <translation>Шлюз</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Итог</translation>
    </message>
    <message>
        <source>Keep the texts of the messages sent in the record, as well as whom they went to</source>
        <translation>Сохранять в истории не только получателей, но и тексты отправленных сообщений</translation>
    </message>
    <message>
        <source>There is no record: neither XDG_STATE_HOME nor HOME is set.</source>
        <translation>Истории нет: не задана ни XDG_STATE_HOME, ни HOME.</translation>
    </message>
    <message>
        <source>Started, no outcome</source>
        <translation>Начато, без итога</translation>
    </message>
    <message>
        <source>Delivered %1 (%2)</source>
        <extracomment>the Report column: delivered to the phone at %1 (a time), %2 the gate&apos;s word</extracomment>
        <translation>Доставлено %1 (%2)</translation>
    </message>
    <message>
        <source>Failed %1 (%2)</source>
        <extracomment>the Report column: not delivered to the phone, by a report at %1, %2 the gate&apos;s word</extracomment>
        <translation>Не доставлено %1 (%2)</translation>
    </message>
    <message>
        <source>Pending %1 (%2)</source>
        <extracomment>the Report column: on its way, by a report at %1, %2 the gate&apos;s word</extracomment>
        <translation>В пути %1 (%2)</translation>
    </message>
    <message>
        <source>Receive reports at %1</source>
        <extracomment>%1 is the address of the report listener, as &quot;127.0.0.1:8126&quot;</extracomment>
        <translation>Принимать отчёты на %1</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>Отчёт</translation>
    </message>
    <message>
        <source>Listen for the reports that gateways send back of the messages, while the window runs</source>
        <translation>Принимать отчёты шлюзов о доставке сообщений, пока открыто окно</translation>
    </message>
</context>
<context>
    <name>telvoro::SecretBox</name>
    <message>
        <source>Remember in the keyring</source>
        <translation>Запомнить в связке ключей</translation>
    </message>
    <message>
        <source>The secret of the gate %1:</source>
        <extracomment>%1 is the gate&apos;s name</extracomment>
        <translation>Секрет шлюза %1:</translation>
    </message>
</context>
<context>
    <name>telvoro::TAboutBox</name>
    <message>
        <source>Version %1</source>
        <extracomment>%1 is the version, as &quot;0.2 beta&quot;</extracomment>
        <translation>Версия %1</translation>
    </message>
    <message>
        <source>Made by the Telvoro project</source>
        <translation>Разработка: проект Telvoro</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Write to %1</source>
        <extracomment>%1 is the maker&apos;s mail address</extracomment>
        <translation>Пишите на %1</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
</context>
<context>
    <name>telvoro::TForm1</name>
    <message>
        <source>Phone</source>
        <translation>Телефон</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>Оператор</translation>
    </message>
    <message>
        <source>Gate</source>
        <translation>Шлюз</translation>
    </message>
    <message>
        <source>&amp;Send</source>
        <translation>&amp;Отправить</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>Flash SMS</source>
        <translation>Flash SMS</translation>
    </message>
    <message>
        <source>Sending…</source>
        <translation>Отправка…</translation>
    </message>
    <message>
        <source>Sent: %1</source>
        <extracomment>%1 is the gate&apos;s status line, as &quot;HTTP/1.1 200 OK&quot;</extracomment>
        <translation>Послано: %1</translation>
    </message>
    <message>
        <source>Not confirmed: %1</source>
        <extracomment>%1 is the whole reason, as &quot;HTTP/1.1 302 Found, to /login&quot; or &quot;no answer&quot;</extracomment>
        <translation>Не подтверждено: %1</translation>
    </message>
    <message>
        <source>Not confirmed: %1</source>
        <comment>status line</comment>
        <extracomment>%1 is the gate&apos;s final status, as &quot;302 Found&quot;, in 127 pixels</extracomment>
        <translation>Не подтв.: %1</translation>
    </message>
    <message>
        <source>Not confirmed</source>
        <translation>Не подтверждено</translation>
    </message>
    <message>
        <source>%1 left · %2 SMS</source>
        <extracomment>%1 is how many characters still fit in the last SMS, %2 how many SMS the message takes</extracomment>
        <translation>осталось %1 · %2 SMS</translation>
    </message>
    <message>
        <source>%1, %2 of %3 in 1 part</source>
        <extracomment>the coding (UCS-2, GSM-7, 8-bit), the units used, and the units one SMS holds</extracomment>
        <translation>%1, %2 из %3, одна часть</translation>
    </message>
    <message>
        <source>%1, %2 of %3 in %4 parts</source>
        <extracomment>the coding, the units used, the units that the parts hold together, the parts</extracomment>
        <translation>%1, %2 из %3, частей: %4</translation>
    </message>
    <message>
        <source>, %1 sent as ?</source>
        <extracomment>%1 characters that the gate&apos;s GSM-7 has no place for go out as &quot;?&quot;</extracomment>
        <translation>, заменено на «?»: %1</translation>
    </message>
    <message>
        <source>History</source>
        <translation>История</translation>
    </message>
    <message>
        <source>Messages sent, and how each went (Ctrl+H)</source>
        <extracomment>the tooltip of the History label</extracomment>
        <translation>Отправленные сообщения и их итог (Ctrl+H)</translation>
    </message>
    <message>
        <source>History not saved</source>
        <translation>История не записана</translation>
    </message>
    <message>
        <source>%1 is on the stop list: no message is sent to it.</source>
        <translation>Номер %1 в стоп-листе: сообщения на него не отправляются.</translation>
    </message>
    <message>
        <source>In Latin letters: %1 SMS without them</source>
        <extracomment>%1 is how many SMS the message would take without &quot;Send in Latin letters&quot;</extracomment>
        <translation>Латиницей: без неё %1 SMS</translation>
    </message>
    <message>
        <source>Plain quotes and dashes: %1 SMS without them</source>
        <extracomment>%1 is how many SMS the message would take without &quot;Plain quotes and dashes&quot;</extracomment>
        <translation>Простые кавычки и тире: без них %1 SMS</translation>
    </message>
    <message>
        <source>Reports not received</source>
        <extracomment>the status line when the History box&apos;s &quot;Receive reports at&quot; cannot listen</extracomment>
        <translation>Отчёты не принимаются</translation>
    </message>
</context>
<context>
    <name>telvoro::TextOptionActions</name>
    <message>
        <source>Send in Latin letters</source>
        <translation>Отправлять латиницей</translation>
    </message>
    <message>
        <source>Plain quotes and dashes</source>
        <translation>Простые кавычки и тире</translation>
    </message>
</context>
<context>
    <name>telvoro::ReportReceiver</name>
    <message>
        <source>Delivered to the phone %1 (%2)</source>
        <extracomment>%1 is the time of the report, %2 the gate&apos;s word for the state (&quot;DELIVRD&quot;)</extracomment>
        <translation>Доставлено на телефон %1 (%2)</translation>
    </message>
    <message>
        <source>Not delivered: %1</source>
        <extracomment>%1 is the gate&apos;s word for the state (&quot;EXPIRED&quot;)</extracomment>
        <translation>Не доставлено: %1</translation>
    </message>
    <message>
        <source>Pending %1 (%2)</source>
        <extracomment>%1 is the time of the report, %2 the gate&apos;s word for the state (&quot;ENROUTE&quot;)</extracomment>
        <translation>В пути %1 (%2)</translation>
    </message>
</context>
</TS>
