<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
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
</context>
</TS>
