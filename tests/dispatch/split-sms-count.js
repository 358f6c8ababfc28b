// The independent count that MessageLengthReferenceTest checks ours against: npm's split-sms,
// loaded from the folder named first, over the texts of the file named second, one text a
// line: "t" and the text's UTF-8 in hexadecimal, so that an empty text is a line too. Writes
// one line for each text: its character set (GSM or Unicode), its parts, what is left in the
// last part, and its length in split-sms's bytes (septets for GSM, two for each UTF-16 unit
// of Unicode).
'use strict';
const fs = require('fs');
const splitter = require(process.argv[2]);
const texts = fs.readFileSync(process.argv[3], 'utf8').split('\n');
const out = texts.filter((line) => line.startsWith('t')).map((line) => {
    const info = splitter.split(Buffer.from(line.slice(1), 'hex').toString('utf8'));
    return [info.characterSet, info.parts.length, info.remainingInPart, info.bytes].join(' ');
});
process.stdout.write(out.join('\n') + '\n');
