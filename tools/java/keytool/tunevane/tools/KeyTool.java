package tunevane.tools;

import java.io.ByteArrayInputStream;
import java.io.File;
import java.io.OutputStream;
import java.math.BigInteger;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.Key;
import java.security.KeyPair;
import java.security.KeyPairGenerator;
import java.security.KeyStore;
import java.security.KeyStoreException;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.security.PrivateKey;
import java.security.SecureRandom;
import java.security.Signature;
import java.security.UnrecoverableKeyException;
import java.security.cert.Certificate;
import java.security.cert.CertificateFactory;
import java.security.cert.X509Certificate;
import java.time.LocalDate;
import java.time.ZoneOffset;
import java.time.ZonedDateTime;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import javax.security.auth.x500.X500Principal;

/**
 * Keystore helper with the options of the Java key tool that the program uses: -genkey, -list and -keypasswd.
 * Passwords come only from the environment (-storepass:env NAME, -keypass:env NAME, -new:env NAME).
 */
public final class KeyTool
{
    private static final String SHA256_WITH_RSA = "1.2.840.113549.1.1.11";
    private static final String SUBJECT_KEY_IDENTIFIER = "2.5.29.14";
    private static final String CRLF = "\r\n";

    private String command;
    private boolean verbose;
    private String keystore;
    private String alias;
    private String keyAlgorithm = "RSA";
    private int keySize = 2048;
    private long validityDays = 90;
    private String dname;
    private char[] storePassword;
    private char[] keyPassword;
    private char[] newPassword;

    public static void main(String[] args)
    {
        ToolRunner.main(args, a -> new KeyTool(a).run());
    }

    private KeyTool(String[] args)
    {
        for (int i = 0; i < args.length; ++i) {
            String arg = args[i];
            if (arg.equals("-genkey") || arg.equals("-genkeypair") || arg.equals("-list") || arg.equals("-keypasswd")) {
                if (command != null) {
                    throw new IllegalArgumentException("Only one command at a time: " + command + " and " + arg);
                }
                command = arg;
                continue;
            }
            if (arg.equals("-v")) {
                verbose = true;
                continue;
            }
            if (ToolRunner.isPasswordOption(arg, "-storepass")) {
                storePassword = ToolRunner.passwordOption(args, i++, "-storepass");
                continue;
            }
            if (ToolRunner.isPasswordOption(arg, "-keypass")) {
                keyPassword = ToolRunner.passwordOption(args, i++, "-keypass");
                continue;
            }
            if (ToolRunner.isPasswordOption(arg, "-new")) {
                newPassword = ToolRunner.passwordOption(args, i++, "-new");
                continue;
            }
            String value = ToolRunner.valueOf(args, i++);
            switch (arg) {
            case "-keystore":
                keystore = value;
                break;
            case "-alias":
                alias = value;
                break;
            case "-keyalg":
                keyAlgorithm = value;
                break;
            case "-keysize":
                keySize = Integer.parseInt(value);
                break;
            case "-validity":
                validityDays = Long.parseLong(value);
                break;
            case "-dname":
                dname = value;
                break;
            default:
                throw new IllegalArgumentException("Unknown option " + arg);
            }
        }
        if (command == null) {
            throw new IllegalArgumentException("No command given: -genkey, -list or -keypasswd");
        }
        require(keystore, "-keystore");
        require(storePassword, "-storepass:env");
    }

    private static void require(Object value, String option)
    {
        if (value == null) {
            throw new IllegalArgumentException(option + " is missing");
        }
    }

    private void run() throws Exception
    {
        switch (command) {
        case "-list":
            list();
            break;
        case "-keypasswd":
            changeKeyPassword();
            break;
        default:
            generateKey();
            break;
        }
    }

    private KeyStore open() throws Exception
    {
        // The type is recognised from the file, so JKS keystores made elsewhere open as well as PKCS12 ones.
        return KeyStore.getInstance(new File(keystore), storePassword);
    }

    private void list() throws Exception
    {
        KeyStore store = open();
        List<String> aliases = Collections.list(store.aliases());
        StringBuilder out = new StringBuilder();
        out.append("Keystore type: ").append(store.getType().toUpperCase()).append(CRLF).append(CRLF);
        out.append("Your keystore contains ").append(aliases.size())
            .append(aliases.size() == 1 ? " entry" : " entries").append(CRLF).append(CRLF);
        for (String name : aliases) {
            // No comma in the date: the reader takes what stands before it for the alias, commas and all.
            out.append(name).append(", ");
            out.append(LocalDate.ofInstant(store.getCreationDate(name).toInstant(), ZoneOffset.UTC)).append(", ");
            out.append(entryType(store, name)).append(",").append(CRLF);
            Certificate certificate = store.getCertificate(name);
            if (certificate != null) {
                out.append("Certificate fingerprint (SHA-256): ").append(fingerprint(certificate)).append(CRLF);
            }
        }
        System.out.print(out);
    }

    private static String entryType(KeyStore store, String name) throws Exception
    {
        if (store.entryInstanceOf(name, KeyStore.PrivateKeyEntry.class)) {
            return "PrivateKeyEntry";
        }
        if (store.entryInstanceOf(name, KeyStore.SecretKeyEntry.class)) {
            return "SecretKeyEntry";
        }
        return "trustedCertEntry";
    }

    private static String fingerprint(Certificate certificate) throws Exception
    {
        byte[] digest = MessageDigest.getInstance("SHA-256").digest(certificate.getEncoded());
        StringBuilder text = new StringBuilder();
        for (byte b : digest) {
            if (text.length() > 0) {
                text.append(':');
            }
            text.append(String.format("%02X", b & 0xFF));
        }
        return text.toString();
    }

    /** Succeeds exactly when the keystore opens, holds a key under the alias and the key password opens it. */
    private void changeKeyPassword() throws Exception
    {
        require(alias, "-alias");
        require(keyPassword, "-keypass:env");
        KeyStore store = open();
        Key key = recoverKey(store);
        if (newPassword == null || Arrays.equals(newPassword, keyPassword)) {
            return;
        }
        store.setKeyEntry(alias, key, newPassword, store.getCertificateChain(alias));
        save(store);
    }

    private Key recoverKey(KeyStore store) throws Exception
    {
        if (!store.containsAlias(alias)) {
            throw new KeyStoreException("Alias <" + alias + "> does not exist");
        }
        if (!store.isKeyEntry(alias)) {
            throw new KeyStoreException("Alias <" + alias + "> has no key");
        }
        Key key = store.getKey(alias, keyPassword);
        if (key == null) {
            throw new UnrecoverableKeyException("The key of <" + alias + "> cannot be read");
        }
        return key;
    }

    private void generateKey() throws Exception
    {
        require(alias, "-alias");
        require(dname, "-dname");
        if (keyPassword == null) {
            keyPassword = storePassword;
        }
        if (!keyAlgorithm.equalsIgnoreCase("RSA")) {
            throw new NoSuchAlgorithmException("Only RSA keys are made here, not " + keyAlgorithm);
        }
        if (validityDays < 0) {
            throw new IllegalArgumentException("The validity must not be negative: " + validityDays);
        }
        X500Principal owner = DistinguishedName.parse(dname);

        KeyStore store;
        File file = new File(keystore);
        if (file.exists()) {
            store = open();
            if (store.containsAlias(alias)) {
                throw new KeyStoreException("Key pair not generated, alias <" + alias
                                                          + "> already exists");
            }
        } else {
            // The JDK's PKCS12 keystores take printable ASCII passwords only; JKS protects with any characters.
            store = KeyStore.getInstance(isPrintableAscii(storePassword) && isPrintableAscii(keyPassword) ? "PKCS12"
                                                                                                      : "JKS");
            store.load(null, storePassword);
        }

        if (verbose) {
            // The name and the path are not repeated: a caller reading this text for "Exception" must not find it
            // in a user's own words.
            System.out.println("Generating " + keySize + " bit RSA key pair and self-signed certificate"
                               + " (SHA256withRSA) with a validity of " + validityDays + " days");
        }
        KeyPairGenerator generator = KeyPairGenerator.getInstance("RSA");
        generator.initialize(keySize, new SecureRandom());
        KeyPair pair = generator.generateKeyPair();
        X509Certificate certificate = selfSigned(pair, owner, validityDays);
        store.setKeyEntry(alias, pair.getPrivate(), keyPassword, new Certificate[] {certificate});
        save(store);
        if (verbose) {
            System.out.println("Keystore written");
        }
    }

    private static boolean isPrintableAscii(char[] text)
    {
        for (char c : text) {
            if (c < 0x20 || c > 0x7E) {
                return false;
            }
        }
        return true;
    }

    /** Writes beside the file and then replaces it, so a failed write never leaves a broken keystore behind. */
    private void save(KeyStore store) throws Exception
    {
        Path target = new File(keystore).getAbsoluteFile().toPath();
        Path temporary = Files.createTempFile(target.getParent(), ".keystore", ".tmp");
        try {
            try (OutputStream out = Files.newOutputStream(temporary)) {
                store.store(out, storePassword);
            }
            ToolRunner.replaceFile(temporary, target);
        } finally {
            Files.deleteIfExists(temporary);
        }
    }

    static X509Certificate selfSigned(KeyPair pair, X500Principal owner, long validityDays) throws Exception
    {
        PrivateKey privateKey = pair.getPrivate();
        byte[] algorithm = Der.sequence(Der.objectIdentifier(SHA256_WITH_RSA), Der.nullValue());
        byte[] publicKeyInfo = pair.getPublic().getEncoded();
        ZonedDateTime notBefore = ZonedDateTime.now(ZoneOffset.UTC).withNano(0);
        ZonedDateTime notAfter = notBefore.plusSeconds(validityDays * 24 * 3600);
        byte[] serial = new byte[8];
        new SecureRandom().nextBytes(serial);

        List<byte[]> tbs = new ArrayList<>();
        tbs.add(Der.explicit(0, Der.integer(BigInteger.valueOf(2))));
        tbs.add(Der.integer(new BigInteger(1, serial)));
        tbs.add(algorithm);
        tbs.add(owner.getEncoded());
        tbs.add(Der.sequence(Der.time(notBefore), Der.time(notAfter)));
        tbs.add(owner.getEncoded());
        tbs.add(publicKeyInfo);
        tbs.add(Der.explicit(3, Der.sequence(Der.sequence(Der.objectIdentifier(SUBJECT_KEY_IDENTIFIER),
                                                          Der.octetString(Der.octetString(keyIdentifier(publicKeyInfo)))))));
        byte[] toBeSigned = Der.sequence(tbs.toArray(new byte[0][]));

        Signature signature = Signature.getInstance("SHA256withRSA");
        signature.initSign(privateKey);
        signature.update(toBeSigned);
        byte[] encoded = Der.sequence(toBeSigned, algorithm, Der.bitString(signature.sign()));
        X509Certificate certificate = (X509Certificate) CertificateFactory.getInstance("X.509")
            .generateCertificate(new ByteArrayInputStream(encoded));
        certificate.verify(pair.getPublic());
        return certificate;
    }

    /** RFC 5280's first method: the SHA-1 of the public key's bits. */
    private static byte[] keyIdentifier(byte[] publicKeyInfo) throws Exception
    {
        return MessageDigest.getInstance("SHA-1").digest(subjectPublicKeyBits(publicKeyInfo));
    }

    /** The contents of the BIT STRING that ends a SubjectPublicKeyInfo, without its unused-bits byte. */
    private static byte[] subjectPublicKeyBits(byte[] info)
    {
        int position = 1;
        position += lengthOfLength(info, position);
        // Skip the AlgorithmIdentifier.
        int algorithmStart = position;
        position += 1;
        int algorithmLength = readLength(info, position);
        position += lengthOfLength(info, position) + algorithmLength;
        if (info[algorithmStart] != 0x30 || info[position] != 0x03) {
            throw new IllegalStateException("Unexpected public key encoding");
        }
        position += 1;
        int bitsLength = readLength(info, position);
        position += lengthOfLength(info, position);
        return Arrays.copyOfRange(info, position + 1, position + bitsLength);
    }

    private static int lengthOfLength(byte[] der, int position)
    {
        int first = der[position] & 0xFF;
        return first < 0x80 ? 1 : 1 + (first & 0x7F);
    }

    private static int readLength(byte[] der, int position)
    {
        int first = der[position] & 0xFF;
        if (first < 0x80) {
            return first;
        }
        int length = 0;
        for (int i = 1; i <= (first & 0x7F); ++i) {
            length = (length << 8) | (der[position + i] & 0xFF);
        }
        return length;
    }
}
